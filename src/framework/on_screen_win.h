#pragma once
// Whether a window can be seen at all: visible, and its top-level window not
// minimized. Hidden in the notification area or minimized, nothing it draws
// or shows reaches the screen.
#include <windows.h>

inline bool IsOnScreen(HWND window) {
    return window && IsWindowVisible(window) && !IsIconic(GetAncestor(window, GA_ROOT));
}
