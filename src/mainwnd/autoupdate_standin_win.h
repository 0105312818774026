#pragma once
// Stand-in for the "Auto Update" command (44992), until the autoupdate is
// built: it says so in a box and changes nothing.
#include <windows.h>

void StartAutoupdateStandIn(HWND owner);
