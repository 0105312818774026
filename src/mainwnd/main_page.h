#pragma once
// The two pages of the main window's tab control: which controls each page
// shows and where the memory-modules box of page 1 goes.
#include "framework/geometry.h"

struct PageControls {
    bool start = false;     // button 1130
    bool repeat = false;    // combo box 1000
    bool progress = false;  // progress bar 1063
    bool modules = false;   // memory-modules box 1023
    bool operator==(const PageControls&) const = default;
};

// Page 0 shows the start button, the repeat combo and the progress bar;
// page 1 the memory-modules box in their place; any other index shows none of them.
PageControls ControlsOfPage(int index);

// The modules box covers the page-0 controls: left and right from the
// progress bar, top from the combo box, bottom from the progress bar.
Rect ModulesBoxRect(const Rect& progress, const Rect& combo);
