#pragma once
// Interface texts reach the engine's core through a lookup function, so the
// core runs in native tests without the language archive. The shell passes
// LangText.

using TextSource = const char16_t* (*)(int id);

// Text numbers the engine uses.
enum EngineText : int {
    kTextPause = 10,
    kTextResume = 11,
    kTextCancelOptimization = 12,
    kTextStartOptimization = 13,
    kTextSpeed = 14,
    kTextWrite = 16,
    kTextRead = 17,
    kTextBadBytes = 18,
    kTextOptimizationCanceled = 19,
    kTextSeconds = 22,
    kTextStatusBefore = 182,
    kTextStatusAfter = 183,
    kTextTotal = 184,
    kTextAvailable = 185,
    kTextUtilization = 186,
    kTextOptimizingWorkingSets = 187,
    kTextEmptyStandbyCache = 188,
    kTextWaitingForSystem = 189,
    kTextMB = 190,
    kTextOptimizationSuccessful = 193,
    kTextNoSignificantChange = 194,
    kTextFree = 195,
    kTextStandbyNotPermitted = 400,
    kTextStandbyNotAvailable = 401,
};
