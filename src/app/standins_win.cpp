/*
 * Shows a modal box for each of two run modes.
 */
#include "app/standins_win.h"

namespace {

void NotBuiltBox(const wchar_t* text, const wchar_t* caption) {
    MessageBoxW(nullptr, text, caption, MB_OK);
}

}  // namespace

void RunAutoupdateServiceStandIn() {
    NotBuiltBox(L"The autoupdate service is not built yet.", L"Mnemora Autoupdate Service");
}

void OpenMiniBrowserStandIn() {
    NotBuiltBox(L"The mini browser is not built yet.", L"Mnemora Mini Browser");
    // Posted after the box closes, because a pending WM_QUIT would dismiss it at once.
    PostQuitMessage(0);
}
