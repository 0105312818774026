#pragma once
// Runs the calling thread's messages for a while, so timers and posted
// messages of windows under test are delivered.
#include <windows.h>

inline void Pump(DWORD ms) {
    const DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(5);
    } while (GetTickCount() - start < ms);
}
