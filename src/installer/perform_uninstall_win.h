#pragma once
// Removing an installation: what the installer made for the program in
// folder, and only what still belongs to it.
#include <windows.h>

#include <string>

// False, with nothing deleted, when the installed program runs or the folder
// holds no installation record (both are reported to the user).
bool PerformUninstall(HWND dialog, const std::wstring& folder);

// After a successful uninstall: hides the dialog, opens the uninstall page and
// arranges the removal of the running uninstaller copy.
void FinishUninstall(HWND dialog);

// Arranges the removal of the running program when it is an uninstaller copy
// in a private folder of the temporary folder (the first stage's copy).
void RemoveUninstallerCopy();
