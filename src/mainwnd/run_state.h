#pragma once
// What the main window shows in each state of an optimization run.
#include "engine/text_source.h"

enum class RunState { Idle, Running, Paused, CancelRequested };

// From the worker's flags. A pass that is paused stays paused even when a
// cancel request is waiting for the resume.
RunState RunStateOf(bool running, bool paused, bool cancelRequested);

struct RunStateLook {
    bool startEnabled = true;               // button 1130
    int startText = kTextStartOptimization; // its caption
    bool pauseVisible = false;              // button 1131
    int pauseText = kTextPause;             // its caption
    bool tabsEnabled = true;                // tab control 1119
    bool progressFull = true;               // progress bar at 1000 (idle)
    bool operator==(const RunStateLook&) const = default;
};

RunStateLook LookOf(RunState state);
