#pragma once
// The "Test memory" dialog: modeless, one per process, owned by the main
// window. Themed by the GUI thread's creation hook and zoomed like the main
// window; its texts come from the language archive.
#include <windows.h>

// Opens the dialog (or brings the open one to the front); null on failure.
HWND ShowMemTestDialog(HWND owner, int zoomLevel);
// The open dialog, or null (tests).
HWND MemTestDialogWindow();
