/*
 * Shows one and the same "not built yet" box for three uninstall commands, owned by the calling
 * dialog's window, and does nothing else.
 */
#include "mainwnd/uninstall_standin_win.h"

#include "framework/dlg_base_win.h"

namespace {

void NotBuiltBox(CDlgBase& dlg) {
    MessageBoxW(dlg.Window(), L"The uninstaller is not built yet.", L"Mnemora Uninstaller", MB_OK);
}

}  // namespace

void UninstallElevatedStandIn(CDlgBase& dlg) { NotBuiltBox(dlg); }
void UninstallRegisteredStandIn(CDlgBase& dlg) { NotBuiltBox(dlg); }
void UninstallStandIn(CDlgBase& dlg) { NotBuiltBox(dlg); }
