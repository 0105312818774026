#pragma once
// Stand-ins for the run modes that are not built yet.
// Each keeps the exit path and the visible contract (window or box caption)
// of the real piece so start-up can be exercised end to end.
#include <windows.h>

// Stand-in for the autoupdate service window and its own loop.
void RunAutoupdateServiceStandIn();
// Stand-in for the mini browser: shows its box, then posts the quit message
// (code 0) so the caller's loop ends.
void OpenMiniBrowserStandIn();
