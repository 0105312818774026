#include "installer/silent_install_win.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <vector>

#include "app/app_state.h"
#include "app/cmdline.h"
#include "framework/file_io_win.h"
#include "framework/launcher_win.h"
#include "framework/wstr_win.h"
#include "installer/install_env_win.h"
#include "installer/install_rules.h"
#include "installer/install_files_win.h"
#include "installer/perform_install_win.h"
#include "installer/perform_uninstall_win.h"
#include "installer/script_runner_win.h"
#include "installer/uninstall_rules.h"
#include "installer/uninstaller_win.h"
#include "settings/ini_settings_win.h"
#include "settings/setting_keys.h"
#include "installer/uninstall_entry_win.h"
#include "lang/lang_archive.h"

namespace {

// The console of whoever started us (a redirected stderr first); nothing
// when there is none.
void Say(const std::wstring& text) {
    const std::wstring line = text + L"\r\n";
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    const bool none = err == nullptr || err == INVALID_HANDLE_VALUE;
    CFileHandle console(none && AttachConsole(ATTACH_PARENT_PROCESS)
                            ? CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, 0, nullptr)
                            : INVALID_HANDLE_VALUE);
    if (none) err = console.Get();
    if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0, done = 0;
    if (GetConsoleMode(err, &mode)) {
        WriteConsoleW(err, line.c_str(), static_cast<DWORD>(line.size()), &done, nullptr);
        return;
    }
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0, nullptr,
                                          nullptr);
    std::vector<char> utf8(static_cast<size_t>(bytes > 0 ? bytes : 0));
    if (bytes > 0 && WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), utf8.data(), bytes,
                                         nullptr, nullptr) == bytes)
        WriteFile(err, utf8.data(), static_cast<DWORD>(bytes), &done, nullptr);
}

// A message of its own text, with the folder or option it is about.
void SayText(int id, const std::wstring& detail = {}) {
    Say(L"Mnemora: " + Ws(LangText(id)) + (detail.empty() ? L"" : L" " + detail));
}

int ErrorText(SilentError e) {
    switch (e) {
    case SilentError::UnknownOption: return 602;
    case SilentError::OptionWithValue: return 603;
    case SilentError::Folder: return 604;
    case SilentError::PortableForAll: return 605;
    case SilentError::UninstallChoice: return 606;
    case SilentError::NoInstallerMode:
    case SilentError::None: break;
    }
    return 607;
}

// The system's environment, except that nothing is asked: a question gets
// the answer that lets the installation go on (replacing an older copy, as
// an update does) and every message goes to the console.
class CQuietEnv : public IInstallEnv {
public:
    explicit CQuietEnv(IInstallEnv& inner) : inner_(inner) {}
    bool IsAdminHkcr() override { return inner_.IsAdminHkcr(); }
    bool IsAdminHklm() override { return inner_.IsAdminHklm(); }
    bool RunsElevated() override { return inner_.RunsElevated(); }
    std::wstring ShellFolder(int csidl) override { return inner_.ShellFolder(csidl); }
    std::wstring TempFolder() override { return inner_.TempFolder(); }
    std::vector<DriveInfo> Drives() override { return inner_.Drives(); }
    TimeZoneAnswer TimeZone(long* biasMinutes) override { return inner_.TimeZone(biasMinutes); }
    std::wstring ExePath() override { return inner_.ExePath(); }
    int Ask(HWND, const std::wstring& text, const std::wstring&, UINT flags) override {
        if ((flags & MB_TYPEMASK) == MB_OK) Say(text);
        return (flags & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    }

private:
    IInstallEnv& inner_;
};

// Puts the quiet environment in place for its lifetime.
class CQuietEnvScope {
public:
    CQuietEnvScope() : previous_(InstallEnv()), quiet_(previous_) { SetInstallEnv(&quiet_); }
    ~CQuietEnvScope() { SetInstallEnv(&previous_); }
    CQuietEnvScope(const CQuietEnvScope&) = delete;
    CQuietEnvScope& operator=(const CQuietEnvScope&) = delete;

private:
    IInstallEnv& previous_;
    CQuietEnv quiet_;
};

int StartElevatedAndWait(const std::wstring& exe, const std::wstring& parameters) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"runas";
    info.lpFile = exe.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_HIDE;
    if (!ShellExecuteExW(&info) || !info.hProcess) return kSilentNeedsElevation;
    CFileHandle process(info.hProcess);
    DWORD code = kSilentFailed;
    if (WaitForSingleObject(process.Get(), INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(process.Get(), &code))
        return kSilentFailed;
    return static_cast<int>(code);
}

SilentElevator& Elevator() {
    static SilentElevator e;
    return e;
}

// The entry the installer dialog selects first.
std::wstring ProposedFolder(const SilentRequest& r, bool admin) {
    IInstallEnv& env = InstallEnv();
    FolderProposalInputs in;
    in.product = App().ProductName;
    in.appDataFolder = Us(env.ShellFolder(CSIDL_APPDATA));
    in.programFiles = Us(env.ShellFolder(CSIDL_PROGRAM_FILES));
    in.installedFolder = Us(InstalledFolder(false));
    in.drives = env.Drives();
    in.admin = admin;
    in.portable = r.portable;
    const FolderProposals p = ProposeFolders(in);
    if (p.selected < 0 || static_cast<size_t>(p.selected) >= p.entries.size()) return {};
    return Ws(p.entries[static_cast<size_t>(p.selected)]);
}

int Elevate(const SilentRequest& r, const std::wstring& extra) {
    const std::wstring exe = InstallEnv().ExePath();
    std::wstring params = Ws(SilentParameters(r));
    if (!extra.empty()) params += L" " + extra;
    // Messages in the same language.
    if (App().InstallerLanguage != -1) params = L"m_lang_id:" + std::to_wstring(App().InstallerLanguage) + L" " + params;
    return Elevator() ? Elevator()(exe, params) : StartElevatedAndWait(exe, params);
}

// Stage 2, the copy in its private folder: waits until the first stage has
// ended (its program file is then free), removes the installation and
// arranges its own removal. No page opens.
int RemoveInstallation(const std::wstring& folder) {
    CQuietEnvScope quiet;
    const std::wstring exe = JoinFolder(folder, Ws(App().ProductName) + L".exe");
    for (int i = 0; i < 100 && FileKind(exe) == 1 && !IsFileFree(exe); ++i) Sleep(100);
    const bool ok = PerformUninstall(nullptr, folder);
    RemoveUninstallerCopy();
    if (ok) SayText(601, folder);
    return ok ? kSilentDone : kSilentFailed;
}

// Stage 1, the installed program: what the dialog's first stage does, but
// the copy is started unattended. It cannot wait for the copy, which needs
// this program's file free; so 0 means every check passed and the removal
// runs, and the copy reports what fails.
int StartRemoval(const SilentRequest& r) {
    IInstallEnv& env = InstallEnv();
    const std::wstring exe = env.ExePath();
    const std::wstring folder = Ws(ParentFolder(Us(exe)));
    const std::wstring record = JoinFolder(folder, Ws(App().ProductName) + L"_Uninstall.ini");
    if (FileKind(record) != 1) {
        SayText(610, folder);
        return kSilentFailed;
    }
    CIniSettings::SetPath(record);
    const bool adminInstall = CIniSettings::ReadProgramInt(W(kKeyAdminInstall), 0) != 0;
    CmdLineArgs args;
    args.Tokenize(App().CommandLine, u':');
    if (adminInstall && !env.IsAdminHkcr() && !args.HasFlag(U(kElevatedStageToken), true)) {
        if (r.noElevate) {
            SayText(608);
            return kSilentNeedsElevation;
        }
        return Elevate(r, kElevatedStageToken);
    }
    // The same held private folder and copy as the dialog's uninstall.
    return StartHeldUninstallCopy(exe, adminInstall || env.IsAdminHkcr(), L" -silent", SW_HIDE) ? kSilentDone
                                                                                               : kSilentFailed;
}

}  // namespace

void SetSilentElevator(SilentElevator elevator) { Elevator() = std::move(elevator); }

int RunSilent(const SilentRequest& r) {
    if (App().InstallerLanguage != -1) SetLangIndex(App().InstallerLanguage);
    if (r.error != SilentError::None) {
        SayText(ErrorText(r.error), Ws(r.errorOption));
        return kSilentBadArguments;
    }
    if (r.action == SilentAction::Uninstall) {
        const std::u16string folder = DecodeUninstallPath(App().UninstallPath);
        return folder.size() >= 3 ? RemoveInstallation(Ws(folder)) : StartRemoval(r);
    }
    const bool admin = InstallEnv().IsAdminHkcr();
    if (r.forAll && !admin) {
        if (r.noElevate) {
            SayText(608);
            return kSilentNeedsElevation;
        }
        // Once, as the dialog does; the elevated process does the work.
        return Elevate(r, {});
    }

    CQuietEnvScope quiet;
    InstallRequest req;
    req.typedFolder = r.folder.empty() ? ProposedFolder(r, admin) : Ws(r.folder);
    req.desktopShortcut = r.desktop;
    req.startMenuShortcut = r.startMenu;
    req.autostart = r.autostart;
    req.allUsers = r.forAll;
    req.portable = r.portable;
    req.startInstalled = false;
    if (req.typedFolder.empty()) {
        SayText(609);
        return kSilentFailed;
    }
    const InstallOutcome out = PerformInstall(nullptr, req);
    if (!out.ok || out.shortcutError) return kSilentFailed;
    SayText(600, out.folder);
    return kSilentDone;
}
