#include "mainwnd/shared_commands_win.h"

#include "autoupdate/autoupdate_win.h"
#include "framework/dlg_base_win.h"
#include "mainwnd/main_dlg_win.h"

bool HandleSharedCommand(CDlgBase& dlg, WPARAM wParam, LPARAM) {
    switch (wParam) {
    case kCmdAlwaysOnTop:
        if (auto* main = dynamic_cast<CMainDlg*>(&dlg)) {
            main->ToggleAlwaysOnTop();
            return true;
        }
        return false;
    case kCmdAutoUpdate:
        StartAutoupdate(dlg.Window());
        return true;
    default: return false;
    }
}
