/*
 * Removes an installation and then arranges for the uninstaller's own copy to go. PerformUninstall
 * checks that the program is not in use and that a record exists, reads the record, and only then
 * deletes shortcuts, files, registry entries and the logon task. Shortcuts and Run values go only
 * while they still start the installed program. FinishUninstall opens the uninstall page and ends
 * with RemoveUninstallerCopy, which acts only on a copy known by its name and place.
 */
#include "installer/perform_uninstall_win.h"

#include <vector>

#include "app/activation_win.h"
#include "app/app_state.h"
#include "framework/wstr_win.h"
#include "installer/run_value_read_win.h"
#include "settings/autostart_win.h"
#include "installer/install_env_win.h"
#include "installer/install_files_win.h"
#include "installer/install_rules.h"
#include "installer/script_runner_win.h"
#include "installer/self_removal_win.h"
#include "installer/shortcut_win.h"
#include "installer/uninstall_entry_win.h"
#include "installer/uninstall_page_win.h"
#include "installer/uninstall_rules.h"
#include "lang/lang_archive.h"
#include "settings/ini_settings_win.h"
#include "settings/logon_task_win.h"
#include "settings/run_value.h"
#include "settings/setting_keys.h"

namespace {

std::wstring Text(int id) { return Ws(LangText(id)); }

std::wstring ReadRecordText(const char16_t* key) {
    wchar_t buf[CIniSettings::kMaxText] = {};
    CIniSettings::ReadProgramString(W(key), buf, CIniSettings::kMaxText);
    return buf;
}

// An unknown shell folder gives an empty link, which DeleteShortcutOf skips; joined anyway, it
// would leave a path without its folder.
std::wstring Link(const std::u16string& folder, const std::wstring& name) {
    return folder.empty() ? std::wstring() : JoinFolder(Ws(folder), name + L".lnk");
}

// A shortcut goes only when it starts the installed program.
void DeleteShortcutOf(const std::wstring& link, const std::wstring& exe) {
    if (link.empty() || FileKind(link) != 1) return;
    if (SameFilePath(Us(LinkTarget(link)), Us(exe))) DeleteFileW(link.c_str());
}

// The Run value goes only when it starts the installed program.
void DisableAutostartOf(const std::wstring& product, const std::wstring& exe, bool allUsers) {
    std::wstring data;
    // The data is compared only after a successful read. A value of the same name that starts a
    // copy in another folder stays.
    if (ReadRunValue(product, allUsers, &data) && CommandNamesProgram(Us(data), Us(exe)))
        AutostartDisable(product, allUsers);
}

}  // namespace

bool PerformUninstall(HWND dialog, const std::wstring& folder) {
    IInstallEnv& env = InstallEnv();
    const std::wstring product = Ws(App().ProductName);
    const std::wstring record = JoinFolder(folder, product + L"_Uninstall.ini");
    const std::wstring settings = JoinFolder(folder, product + L".ini");
    const std::wstring exe = JoinFolder(folder, product + L".exe");

    // Tested before anything is deleted, so a running program keeps its whole installation.
    if (!IsFileFree(exe)) {
        env.Ask(nullptr, Text(222) + L":\r\n'" + exe + L"'\r\n\r\n" + Text(221), L"", MB_OK);
        ActivateRunningInstance(App().ActivationMessage);
        return false;
    }
    CIniSettings::SetPath(record);
    // A missing record file and a missing key both give -1, and either one ends the uninstall with
    // nothing deleted.
    const int allUsers = FileKind(record) == 1 ? CIniSettings::ReadProgramInt(W(kKeyForAllInstall), -1) : -1;
    if (allUsers == -1) {
        env.Ask(nullptr, Text(222) + L":\r\n" + record, L"", MB_OK);
        return false;
    }
    // This and the recorded links are read now because the record itself is deleted further down.
    const bool portable = CIniSettings::ReadProgramInt(W(kKeyPortableInstall), 0) != 0;
    const ShellFolders shell = InstallShellFolders(allUsers != 0);

    // The record's shortcuts and the ones an installation makes, each only
    // while it still starts this program.
    std::vector<std::wstring> links = {ReadRecordText(kKeyDesktopShortcut), ReadRecordText(kKeyStartShortcut),
                                       ReadRecordText(kKeyUninstallShortcut), Link(shell.desktop, product),
                                       Link(shell.startMenu, product), JoinFolder(folder, product + L"_Uninstall.lnk")};
    // Left empty when the shell folder is unknown; both the link and the folder removal below are
    // then skipped.
    const std::wstring programs = shell.programs.empty() ? std::wstring() : JoinFolder(Ws(shell.programs), product);
    if (!portable && !programs.empty()) links.push_back(JoinFolder(programs, product + L".lnk"));
    // A path may be listed twice, as when the recorded desktop link is also the standard one; the
    // second pass finds no file and returns.
    for (const auto& link : links) DeleteShortcutOf(link, exe);

    DeleteFileW(record.c_str());
    DeleteFileW(settings.c_str());
    // A read-only program file would make the deletion fail.
    SetFileAttributesW(exe.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(exe.c_str());
    // Succeeds only on an empty folder, so it comes after the files, and a folder with the user's
    // own files in it stays.
    RemoveDirectoryW(folder.c_str());

    if (portable) {
        DisableAutostartOf(product, exe, false);
    } else {
        DeleteUninstallEntryOf(exe, allUsers != 0);
        if (!programs.empty()) RemoveDirectoryW(programs.c_str());
        // This user's Run value is checked in an all-users installation too; the machine-wide one
        // only there.
        DisableAutostartOf(product, exe, false);
        if (allUsers != 0) DisableAutostartOf(product, exe, true);
    }
    // This user's logon task, too, only while it starts the installed program.
    CSystemTaskStore tasks;
    LogonTaskDisable(tasks, Us(exe), CurrentUserId());
    return true;
}

void FinishUninstall(HWND dialog) {
    IInstallEnv& env = InstallEnv();
    // The dialog may be null, in which case there is nothing to hide.
    if (dialog) ShowWindow(dialog, SW_HIDE);
    const bool elevated = env.IsAdminHkcr();
    OpenUninstallPage(Ws(UninstallPageAddress(Us(RegionalSiteAddress()), App().ProductName)), elevated);

    // Comes last because it schedules the deletion of the very program that is running here.
    RemoveUninstallerCopy();
}

void RemoveUninstallerCopy() {
    IInstallEnv& env = InstallEnv();
    SelfRemoval plan;
    plan.exe = env.ExePath();
    // The folder is taken from the running program's own path; the checks below decide whether it
    // may be removed.
    plan.scriptFolder = Ws(ParentFolder(Us(plan.exe)));
    // Only the first stage's copy: its own folder, made for it in the temporary folder.
    const std::u16string name = LeafName(Us(plan.exe));
    const bool copyName = SameFilePath(name, UninstallCopyName(App().ProductName, true)) ||
                          SameFilePath(name, UninstallCopyName(App().ProductName, false));
    // The folder must lie directly in the temporary folder, not deeper.
    const bool inTemp = SameFilePath(ParentFolder(Us(plan.scriptFolder)), Us(env.TempFolder()));
    // All three must hold, because the plan below removes the whole folder. Run from the
    // installation folder, for example, the program returns here and nothing is scheduled.
    if (!copyName || !inTemp || !IsPrivateFolderName(LeafName(Us(plan.scriptFolder)))) return;
    plan.scriptBase = Ws(App().ProductName);
    plan.removeScriptFolder = true;
    plan.elevated = env.RunsElevated();
    ScheduleSelfRemoval(plan);
}
