#pragma once
// What the start-up benchmark's plain dialog programs do around their one
// dialog, shared so that they differ only in the dialog they create.
#include <windows.h>

// Closes on Escape or the dialog's OK button, and ends the program with it.
inline INT_PTR CALLBACK BareDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK) DestroyWindow(dialog);
        return TRUE;
    case WM_DESTROY: PostQuitMessage(0); return TRUE;
    default: return FALSE;
    }
}

// Shows the dialog with the process's show command and runs its message loop.
inline int ShowAndRunBareDialog(HWND dialog, int showCmd) {
    if (!dialog) return 1;
    ShowWindow(dialog, showCmd);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(dialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
