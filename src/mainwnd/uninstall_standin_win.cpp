#include "mainwnd/uninstall_standin_win.h"

namespace {

void NotBuiltBox(HWND owner) {
    MessageBoxW(owner, L"The uninstaller is not built yet.", L"Mnemora Uninstaller", MB_OK);
}

}  // namespace

void UninstallElevatedStandIn(HWND owner) { NotBuiltBox(owner); }
void UninstallRegisteredStandIn(HWND owner) { NotBuiltBox(owner); }
void UninstallStandIn(HWND owner) { NotBuiltBox(owner); }
