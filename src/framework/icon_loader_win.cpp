/*
 * Runs the dialog's icon loading on the worker thread, then returns 0.
 */
#include "framework/icon_loader_win.h"

#include "framework/dlg_base_win.h"

uint32_t CIconLoader::Run() {
    dlg_.LoadMenuIcons();
    return 0;
}
