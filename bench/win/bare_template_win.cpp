// The start-up benchmark's floor: the main window's own dialog template (its
// controls, font and banner picture) with common controls 6, created and
// shown by a dialog procedure that does nothing else. No program code runs:
// its start-up time is what the window's design alone costs, so the
// benchmark can split the program's time into the design's share and the
// share of the program's own set-up.
#include <windows.h>
#include <commctrl.h>

#include "bare_dialog_run.h"
#include "resource.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCmd) {
    // The classes the program registers before its window.
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_USEREX_CLASSES | ICC_COOL_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    return ShowAndRunBareDialog(CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_MAIN), nullptr, &BareDialogProc, 0),
                                showCmd);
}
