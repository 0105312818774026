#pragma once
// The program's one global hotkey: registered for a window, unregistered
// when it is turned off or the window goes.
#include <windows.h>

#include "reclaim/hotkey_text.h"

class CGlobalHotkey {
public:
    static constexpr int kId = 0x4D43;  // the WM_HOTKEY wParam

    CGlobalHotkey() = default;
    ~CGlobalHotkey() { Unregister(); }
    CGlobalHotkey(const CGlobalHotkey&) = delete;
    CGlobalHotkey& operator=(const CGlobalHotkey&) = delete;

    // 0, or the error of RegisterHotKey (ERROR_HOTKEY_ALREADY_REGISTERED
    // when another program holds the combination). Replaces an earlier one.
    DWORD Register(HWND window, const Hotkey& key);
    void Unregister();
    bool Registered() const { return window_ != nullptr; }

private:
    HWND window_ = nullptr;
};
