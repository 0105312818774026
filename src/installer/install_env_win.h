#pragma once
// What the installer and uninstaller ask the system: the administrator
// answer, shell folders, the temporary folder, the drives, the time zone, the
// running program and the user's answer to a message box. Tests replace it.
#include <windows.h>

#include <string>
#include <vector>

#include "installer/install_rules.h"
#include "installer/uninstall_rules.h"

class IInstallEnv {
public:
    virtual ~IInstallEnv() = default;
    // The installer's test (a key under HKEY_CLASSES_ROOT) and the
    // machine-wide one (a value under HKEY_LOCAL_MACHINE).
    virtual bool IsAdminHkcr() = 0;
    virtual bool IsAdminHklm() = 0;
    // Whether this process runs elevated above the user's shell: then normal
    // processes of the same user have fewer rights, and nothing this process
    // runs may come from a place they can write.
    virtual bool RunsElevated() = 0;
    // A shell folder by CSIDL, without creating it; empty when unknown.
    virtual std::wstring ShellFolder(int csidl) = 0;
    // The temporary folder without a trailing backslash.
    virtual std::wstring TempFolder() = 0;
    virtual std::vector<DriveInfo> Drives() = 0;
    virtual TimeZoneAnswer TimeZone(long* biasMinutes) = 0;
    // The running executable.
    virtual std::wstring ExePath() = 0;
    // A message box; its answer (IDOK, IDYES...).
    virtual int Ask(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags) = 0;
};

// The environment in use: the system's unless a test replaced it.
IInstallEnv& InstallEnv();
// nullptr restores the system's.
void SetInstallEnv(IInstallEnv* env);

// This user's or all users' desktop, programs and start-menu folders.
ShellFolders InstallShellFolders(bool allUsers);
