/*
 * Shows a modal box over the owner; the call returns once it is closed.
 */
#include "mainwnd/autoupdate_standin_win.h"

void StartAutoupdateStandIn(HWND owner) {
    MessageBoxW(owner, L"The autoupdate is not built yet.", L"Mnemora Autoupdate", MB_OK);
}
