#pragma once
// Installing the running program into a folder: the copy, its shortcuts, the
// Run value, the uninstall registration, the installation record and the
// settings file, and the start of the installed copy.
#include <windows.h>

#include <string>

struct InstallRequest {
    std::wstring typedFolder;  // as the user left it
    bool desktopShortcut = false;
    bool autostart = false;
    bool startMenuShortcut = false;
    bool allUsers = false;
    bool portable = false;
    bool startInstalled = true;  // the unattended installer starts nothing
};

struct InstallOutcome {
    bool ok = false;
    std::wstring folder;        // the folder as used (empty when it was refused)
    bool shortcutError = false; // a shortcut or registration message was shown
};

// Every message box is owned by owner (none for the in-use message).
InstallOutcome PerformInstall(HWND owner, const InstallRequest& request);
