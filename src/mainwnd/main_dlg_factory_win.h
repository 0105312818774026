#pragma once
// Start-up's way to the main window, without the window's class.
#include <windows.h>

// Creates the main dialog (hidden, modeless) and installs the shared command
// handler; null when the dialog could not be created. The dialog object lives
// until the process ends.
HWND CreateMainDialog();
