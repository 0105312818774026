// The command bar's keyboard: the thread's keyboard hook (the bar's own
// keyboard mode after Alt or F10 alone, the synthetic Alt release) and the
// click that ends that mode.
#include "framework/cmdbar_win.h"

namespace {

constexpr UINT kKeyRelease = 0x80000000u;
constexpr UINT kKeyWasDown = 0x40000000u;

bool Down(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

}  // namespace

LRESULT CALLBACK CWinCmdBar::KeyboardProc(int code, WPARAM wParam, LPARAM lParam) {
    CWinCmdBar* bar = Current();
    HHOOK hook = bar ? bar->keyboardHook_ : nullptr;
    if (code == HC_ACTION && bar && bar->OnKeyEvent(wParam, lParam)) return 1;
    return CallNextHookEx(hook, code, wParam, lParam);
}

LRESULT CALLBACK CWinCmdBar::MouseProc(int code, WPARAM wParam, LPARAM lParam) {
    CWinCmdBar* bar = Current();
    HHOOK hook = bar ? bar->mouseHook_ : nullptr;
    if (code == HC_ACTION && bar) {
        switch (wParam) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
        case WM_NCMBUTTONDOWN:
            // Hook procedures must not remove their own hook while called: leave by message.
            if (bar->menuBar_) PostMessageW(bar->menuBar_, kLeaveKeysMessage, 0, 0);
            break;
        default: break;
        }
    }
    return CallNextHookEx(hook, code, wParam, lParam);
}

bool CWinCmdBar::OnKeyEvent(WPARAM vk, LPARAM keyData) {
    if (!owner_ || !IsWindowVisible(owner_)) return false;
    const auto data = static_cast<UINT>(keyData);
    const bool release = (data & kKeyRelease) != 0;
    if (!menuMode_ && menuBar_ && GetActiveWindow() == owner_) {
        BarKeyEvent key;
        key.vk = static_cast<unsigned>(vk);
        key.release = release;
        key.repeat = !release && (data & kKeyWasDown) != 0;
        key.synthetic = ((data >> 16) & 0xFF) == 0;
        key.shift = Down(VK_SHIFT);
        key.control = Down(VK_CONTROL);
        const BarKeyResult r = keys_.OnKey(key, itemCount_);
        ApplyKeyResult(r);
        if (r.consume) return true;
    } else if (keys_.Active()) {
        LeaveKeyboardMode();
    }
    if (vk == VK_MENU && release) {
        // An Alt release the thread never saw go down (the synthetic one of
        // bringing the window forward) would start the system's own menu mode.
        BYTE keys[256] = {};
        bool anyDown = false;
        if (GetKeyboardState(keys))
            for (BYTE k : keys) anyDown = anyDown || (k & 0x80);
        if (!anyDown) return true;
    }
    return false;
}

void CWinCmdBar::ApplyKeyResult(const BarKeyResult& r) {
    switch (r.command) {
    case BarKeyCommand::None: break;
    case BarKeyCommand::Highlight:
        current_ = r.index;
        ShowHighlight(r.index);
        if (!mouseHook_) mouseHook_ = SetWindowsHookExW(WH_MOUSE, MouseProc, nullptr, GetCurrentThreadId());
        break;
    case BarKeyCommand::Open:
        LeaveKeyboardMode();
        current_ = r.index;
        PostMessageW(menuBar_, kTrackMessage, kTrackSelectFirst, 0);
        break;
    case BarKeyCommand::Mnemonic: {
        wchar_t ch = static_cast<wchar_t>(r.index);
        if (RunMnemonic(static_cast<char16_t>(ch)))
            LeaveKeyboardMode();
        else
            MessageBeep(0);
        break;
    }
    case BarKeyCommand::Leave: LeaveKeyboardMode(); break;
    }
}

void CWinCmdBar::ShowHighlight(int index) {
    highlighted_ = index >= 0;
    if (menuBar_ && IsWindow(menuBar_)) SendMessageW(menuBar_, TB_SETHOTITEM, static_cast<WPARAM>(index), 0);
}

void CWinCmdBar::LeaveKeyboardMode() {
    keys_.Reset();
    if (mouseHook_) UnhookWindowsHookEx(mouseHook_);
    mouseHook_ = nullptr;
    if (highlighted_) ShowHighlight(-1);
}

bool CWinCmdBar::OnOwnerActivate(WPARAM wParam, LPARAM, LRESULT&) {
    if (LOWORD(wParam) == WA_INACTIVE) LeaveKeyboardMode();
    return false;
}

bool CWinCmdBar::OnOwnerSysCommand(WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // The system's keyboard menu without a character (Alt or F10 alone) is the
    // bar's; with one (Alt+letter, Alt+Space) it stays the system's.
    if ((wParam & 0xFFF0) != SC_KEYMENU || lParam != 0 || !menuBar_ || menuMode_) return false;
    ApplyKeyResult(keys_.Enter(itemCount_));
    result = 0;
    return true;
}

bool CWinCmdBar::OnBarLeaveKeys(WPARAM, LPARAM, LRESULT& result) {
    LeaveKeyboardMode();
    result = 0;
    return true;
}
