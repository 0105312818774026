#include "mainwnd/global_hotkey_win.h"

DWORD CGlobalHotkey::Register(HWND window, const Hotkey& key) {
    Unregister();
    // MOD_NOREPEAT: holding the keys down cleans once, not at the repeat rate.
    if (!RegisterHotKey(window, kId, key.modifiers | MOD_NOREPEAT, key.vk)) {
        const DWORD error = GetLastError();
        return error ? error : ERROR_HOTKEY_ALREADY_REGISTERED;
    }
    window_ = window;
    return 0;
}

void CGlobalHotkey::Unregister() {
    if (!window_) return;
    UnregisterHotKey(window_, kId);
    window_ = nullptr;
}
