/*
 * Finds other copies of the program by sending a registered message to top-level windows and
 * checking whether the reply equals the message number. Both searches share one EnumWindows
 * callback, steered by a Search record on the caller's stack, and HandleActivationMessage is the
 * answering side. A zero message, which a failed registration yields, ends either search before it
 * starts.
 */
#include "app/activation_win.h"

#include "app/app_state.h"

namespace {

struct Search {
    UINT message;
    UINT timeoutMs;
    bool stopAtFirst;
    int found = 0;
};

bool Answers(HWND hwnd, UINT message, UINT timeoutMs) {
    DWORD_PTR result = 0;
    // A hung or slow window is skipped rather than waited on.
    if (!SendMessageTimeoutW(hwnd, message, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, timeoutMs, &result))
        return false;
    // A window that does not know the message normally replies 0, so zero could never tell an
    // instance from a stranger.
    return result == message;
}

BOOL CALLBACK VisitWindow(HWND hwnd, LPARAM param) {
    auto* s = reinterpret_cast<Search*>(param);
    if (!Answers(hwnd, s->message, s->timeoutMs)) return TRUE;
    ++s->found;
    if (s->stopAtFirst) return FALSE;
    // Both parameters carry the message number here, while the probe in Answers sends zeros;
    // HandleActivationMessage tells quitting from raising by that difference.
    SendMessageW(hwnd, s->message, s->message, static_cast<LPARAM>(s->message));
    return TRUE;
}

}  // namespace

bool ActivateRunningInstance(UINT message) {
    if (message == 0) return false;
    Search s{message, 5000, true};
    EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&s));
    return s.found > 0;
}

int EndAllRunningInstances(UINT message) {
    if (message == 0) return 0;
    Search s{message, 1000, false};
    EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

LRESULT HandleActivationMessage(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    const UINT message = App().ActivationMessage;
    if (wParam == message && static_cast<WPARAM>(lParam) == message) {
        PostQuitMessage(0);
        return 1;
    }
    ShowWindow(hwnd, SW_SHOWNA);
    PostMessageW(hwnd, WM_COMMAND, kBringToFrontCommand, 0);
    return message;
}

bool AllowActivationThroughUipi(HWND hwnd, UINT message) {
    if (!hwnd || message == 0) return false;
    CHANGEFILTERSTRUCT info{};
    info.cbSize = sizeof(info);
    return ChangeWindowMessageFilterEx(hwnd, message, MSGFLT_ALLOW, &info) != FALSE;
}
