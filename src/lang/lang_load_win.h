#pragma once
// Start-up side of the language archive: reading the running exe and the
// system's language choice.

// Reads the running exe, finds and decodes the archive and builds the tables.
// On failure shows the error box, posts the quit message (code 0) and returns
// false; the caller then ends start-up.
bool LoadLangArchive();
// The same without the box and the quit message, for runs without a window.
bool LoadLangArchiveQuietly();

// 0 (German) when the user's default language is German, else 1 (English).
int DefaultLanguageIndexFromSystem();
