/*
 * Carries out one installation: settles the folder, asks before overwriting, copies the running
 * image, then writes the record, shortcuts, autostart, uninstall entry and settings. Until the
 * copy is in place a failure returns with ok false; after that, problems are shown to the user and
 * the work goes on. WriteText and WriteNumber go to the file last named to CIniSettings::SetPath,
 * so the record's keys must be written before the switch to the settings file. MakeInstallLayout
 * supplies the paths from the folder, the choices and the shell folders.
 */
#include "installer/perform_install_win.h"

#include "app/activation_win.h"
#include "app/app_state.h"
#include "framework/launcher_win.h"
#include "framework/own_image_win.h"
#include "framework/wstr_win.h"
#include "installer/run_value_read_win.h"
#include "settings/autostart_win.h"
#include "settings/logon_task_setting_win.h"
#include "installer/install_env_win.h"
#include "installer/held_path_win.h"
#include "installer/install_files_win.h"
#include "installer/install_rules.h"
#include "installer/shortcut_win.h"
#include "installer/uninstall_entry_win.h"
#include "lang/lang_archive.h"
#include "settings/ini_settings_win.h"
#include "settings/run_value.h"
#include "settings/setting_keys.h"

#include <shlobj.h>

namespace {

// Shown when an elevated installation finds a link on the settings file's way.
constexpr int kTextSettingsThroughLink = 430;

std::wstring Text(int id) { return Ws(LangText(id)); }

void Tell(HWND owner, const std::wstring& text) { InstallEnv().Ask(owner, text, L"", MB_OK); }

void TellShortcutError(HWND owner, const std::wstring& what) {
    Tell(owner, Text(215) + L":\r\n" + what + L"\r\n\r\n" + Text(223));
}

void WriteText(const char16_t* key, const std::wstring& value) {
    CIniSettings::WriteProgramString(W(key), value.c_str());
}
void WriteNumber(const char16_t* key, int value) { CIniSettings::WriteProgramInt(W(key), value); }

// The long date and the time in the user's formats.
std::wstring InstallTime() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // Zeroed, so a format call that fails leaves an empty text rather than stray characters.
    wchar_t date[499] = {};
    wchar_t time[499] = {};
    GetDateFormatW(LOCALE_USER_DEFAULT, DATE_LONGDATE, &now, nullptr, date, 499);
    GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &now, nullptr, time, 499);
    return std::wstring(date) + L" " + time;
}

// The shortcut exists and starts the installed program.
bool ShortcutOk(const std::wstring& link, const std::wstring& exe) {
    // The file test comes first, so the target is looked up only for a link that exists.
    return FileKind(link) == 1 && SameFilePath(Us(LinkTarget(link)), Us(exe));
}

}  // namespace

InstallOutcome PerformInstall(HWND owner, const InstallRequest& req) {
    InstallOutcome out;
    IInstallEnv& env = InstallEnv();
    const std::wstring product = Ws(App().ProductName);

    // The folder: full, drive-rooted or UNC, created.
    const std::wstring folder = ResolveInstallFolder(req.typedFolder);
    if (!folder.empty()) CreateAllDirectories(folder);
    // Judged by what is on disk afterwards: kind 2 is a folder, so a file of that name is refused
    // as well. out.folder is still empty on this return.
    if (folder.empty() || FileKind(folder) != 2) {
        Tell(owner, Text(213) + L":\r\n" + req.typedFolder);
        return out;
    }
    // Set before the overwrite question, so a cancelled installation comes back with the folder
    // filled in but ok false.
    out.folder = folder;

    InstallChoices choices;
    choices.folder = Us(folder);
    choices.appDataFolder = Us(env.ShellFolder(CSIDL_APPDATA));
    choices.desktopShortcut = req.desktopShortcut;
    choices.startMenuShortcut = req.startMenuShortcut;
    choices.portable = req.portable;
    const ShellFolders shell = InstallShellFolders(req.allUsers);
    const InstallLayout l = MakeInstallLayout(Us(product), choices, shell);
    const std::wstring exe = Ws(l.exe);
    const std::wstring source = env.ExePath();

    if (FileKind(exe) == 1) {
        const std::wstring q = Ws(OverwriteQuestion(LangText(217), l.exe, LangText(219)));
        if (env.Ask(owner, q, L"", MB_OKCANCEL) != IDOK) return out;
        // A target that is the running program itself, or is in use, cannot be overwritten. The
        // user is told and the running instance is activated instead.
        if (SameFilePath(Us(source), l.exe) || !IsFileFree(exe)) {
            Tell(nullptr, Text(222) + L":\r\n" + exe + L"\r\n----\r\n" + Text(221));
            ActivateRunningInstance(App().ActivationMessage);
            return out;
        }
    }
    // Copied from the handle held since the dialog opened, never by name: the file
    // under the setup's name may be another by now. A failed copy over an
    // older file must not count as installed.
    const COwnImage* held = HeldOwnImage(source);
    // Opened by path only when no handle is held; otherwise this object stays empty and unused.
    const COwnImage opened = held ? COwnImage() : COwnImage(source);
    if (!(held ? *held : opened).CopyTo(exe, true) || FileKind(exe) != 1) {
        Tell(owner, Text(215) + L":\r\n" + exe);
        return out;
    }
    // Elevated, the user's application-data folder is walked without following
    // links (and held so): a junction there must not send the settings elsewhere.
    CHeldPath settingsPath;
    const bool elevated = env.RunsElevated();
    const std::wstring settings = Ws(l.settingsFile);
    // Without elevation this is true at once. Elevated, Hold runs before the file is looked at, so
    // the settings file is checked inside a folder that is already held.
    const bool settingsOk =
        !elevated || (settingsPath.Hold(Ws(l.settingsFolder)) && settingsPath.IsPlainOrAbsent(settings));
    // Skipped when elevated, since creating the folder by its path would go round the held walk
    // above.
    if (!elevated) CreateAllDirectories(Ws(l.settingsFolder));

    // The installation record, created as UTF-16 so any path survives.
    const std::wstring record = Ws(l.record);
    EnsureUtf16Ini(record);
    CIniSettings::SetPath(record);

    if (req.desktopShortcut) {
        const std::wstring link = Ws(l.desktopLink);
        CreateShortcut(exe, link, folder, L"", 0);
        // Recorded before the check below, so the uninstaller knows the path even when the
        // shortcut was reported as bad.
        WriteText(kKeyDesktopShortcut, link);
        if (!ShortcutOk(link, exe)) {
            TellShortcutError(owner, link);
            out.shortcutError = true;
        }
    }
    const std::wstring uninstallLink = Ws(l.uninstallLink);
    WriteText(kKeyUninstallShortcut, uninstallLink);
    // This link starts the same installed program, with the switch that makes it uninstall.
    CreateShortcut(exe, uninstallLink, folder, Ws(kUninstallSwitch), 0);

    // Installed as administrator, the logon task starts the copy elevated
    // without a prompt; the Run value otherwise, and when the scheduler refuses.
    const bool logonTask = req.autostart && env.IsAdminHkcr() && LogonTaskEnable(TaskStore(), l.exe, CurrentUserId());
    if (req.autostart && !logonTask) AutostartWrite(product, Ws(RunValueData(l.exe)), false);

    // A portable installation gets neither the programs folder nor, further down, the uninstall
    // entry.
    if (!req.portable) {
        CreateAllDirectories(Ws(l.programsFolder));
        const std::wstring link = Ws(l.programsLink);
        CreateShortcut(exe, link, folder, L"", 0);
        // One message is enough: if the desktop shortcut was already reported, this one is not
        // checked.
        if (!out.shortcutError && !ShortcutOk(link, exe)) {
            TellShortcutError(owner, link);
            out.shortcutError = true;
        }
    }
    if (req.startMenuShortcut) {
        const std::wstring link = Ws(l.startMenuLink);
        // PerformUninstall reads this key back to find the link, so both sides must use the same
        // one.
        WriteText(kKeyStartShortcut, link);
        CreateShortcut(exe, link, folder, L"", 0);
    }
    if (!req.portable && !WriteUninstallEntry(exe, req.allUsers)) {
        // The root's name serves only the message, so that the user sees the full key that could
        // not be written.
        const wchar_t* root = req.allUsers ? L"HKEY_LOCAL_MACHINE\\" : L"HKEY_CURRENT_USER\\";
        TellShortcutError(owner, root + UninstallKeyPath());
        out.shortcutError = true;
    }

    const int admin = env.IsAdminHkcr() ? 1 : 0;
    // Called once for the record and once for the settings file, so these four keys hold the same
    // values in both.
    auto writeRecordKeys = [&] {
        WriteNumber(kKeyAdminInstall, admin);
        WriteNumber(kKeyForAllInstall, req.allUsers ? 1 : 0);
        WriteText(kKeyInstallDir, folder);
        WriteNumber(kKeyPortableInstall, req.portable ? 1 : 0);
    };
    writeRecordKeys();
    WriteNumber(kKeyLanguage, LangIndex());

    // Refused settings do not undo the installation: the user gets a message and the outcome is
    // still ok.
    if (settingsOk) {
        EnsureUtf16Ini(settings);
        // From here on the writes go to the settings file; anything meant for the record must come
        // earlier.
        CIniSettings::SetPath(settings);
        writeRecordKeys();
        // Written only when the task was really made, not when the Run value took its place.
        if (logonTask) CIniSettings::WriteInt(kIniSectionAutomation, kKeyLogonTask, 1);
        WriteText(kKeyInstallTime, InstallTime());
        WriteNumber(kKeyLanguage, LangIndex());
    } else {
        Tell(owner, Text(kTextSettingsThroughLink) + L"\r\n" + Ws(l.settingsFolder));
    }
    // The hold covers the settings writes above and ends before the installed copy starts.
    settingsPath.Release();

    LaunchRecord start;
    start.verb = L"open";
    start.file = exe;
    start.folder = folder;
    start.show = SW_SHOW;
    // Whether the program starts does not change the outcome; the installation is complete by now.
    if (req.startInstalled) Launcher().Start(start);
    out.ok = true;
    return out;
}
