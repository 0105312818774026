/*
 * Runs the uninstallation in two stages, chosen by whether a folder can be decoded from the
 * command line. Without one, the installed program copies itself to a private folder and starts
 * the copy, passing its own folder along encoded. That copy finds the folder, shows the dialog and
 * does the removal, since a running program cannot delete its own file. An administrator's
 * installation may need one restart with elevated rights before the copying, and a token on the
 * command line marks that this has happened.
 */
#include "installer/uninstaller_win.h"

#include <windows.h>

#include "app/app_state.h"
#include "app/cmdline.h"
#include "framework/dlg_base_win.h"
#include "framework/file_io_win.h"
#include "framework/launcher_win.h"
#include "framework/wstr_win.h"
#include "installer/install_env_win.h"
#include "installer/install_files_win.h"
#include "installer/install_rules.h"
#include "installer/installer_texts_win.h"
#include "installer/perform_uninstall_win.h"
#include "installer/script_runner_win.h"
#include "installer/uninstall_rules.h"
#include "lang/lang_archive.h"
#include "settings/ini_settings_win.h"
#include "settings/setting_keys.h"

namespace {

constexpr int kDialog = 194;
constexpr int kFolder = 1000, kLanguage = 1002;

// The object lives on RunUninstaller's stack, which suffices because the dialog is modal. Its
// pointer travels through the dialog parameter into DWLP_USER, where Proc finds it for later
// messages.
class CUninstallerDlg {
public:
    explicit CUninstallerDlg(std::wstring folder) : folder_(std::move(folder)) {}
    int Show() {
        return static_cast<int>(DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kDialog), nullptr, Proc,
                                                reinterpret_cast<LPARAM>(this)));
    }

private:
    static INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_INITDIALOG) {
            auto* self = reinterpret_cast<CUninstallerDlg*>(lParam);
            // Stored before OnInit, because the calls made there can send messages back into Proc,
            // which ignores them without the pointer.
            SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
            self->window_ = hwnd;
            self->OnInit();
            return TRUE;
        }
        auto* self = reinterpret_cast<CUninstallerDlg*>(GetWindowLongPtrW(hwnd, DWLP_USER));
        // Some messages, such as WM_SETFONT, arrive before WM_INITDIALOG, when no pointer is
        // stored yet.
        if (!self) return FALSE;
        switch (msg) {
        case WM_COMMAND: self->OnCommand(LOWORD(wParam), HIWORD(wParam)); break;
        case WM_CLOSE:
            // Handled: the default would also send Cancel.
            RemoveUninstallerCopy();
            self->End(0);
            return TRUE;
        case WM_DESTROY: ReleaseHeaderBanner(hwnd); break;
        default: break;
        }
        return FALSE;
    }

    void End(int result) {
        EndDialog(window_, result);
        // EndDialog only ends the modal loop; the quit message ends a message loop that runs after
        // it. Its code is 1 whatever the result.
        PostQuitMessage(1);
    }

    void OnInit() {
        CIniSettings::Init();
        // The saved language has to be set before the texts are applied below, or the dialog would
        // open in the earlier one.
        SetLangIndex(CIniSettings::ReadProgramInt(W(kKeyLanguage), LangIndex()));
        const std::u16string title =
            InstallerTitle(u"Davov Aruzaruru ", InstallEnv().IsAdminHkcr(), AppInfoText(19));
        SetWindowTextW(window_, W(title.c_str()));
        FillLanguageBox(GetDlgItem(window_, kLanguage), L" <----> ");
        ApplyInstallerTexts(window_);
        DrawHeaderBanner(window_);
        HWND folder = GetDlgItem(window_, kFolder);
        SendMessageW(folder, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(folder_.c_str()));
        SendMessageW(folder, CB_SETCURSEL, 0, 0);
        SetWindowTextW(folder, folder_.c_str());
        // The box only displays the folder: PerformUninstall gets folder_, not the control's text.
        EnableWindow(folder, FALSE);
    }

    void OnCommand(int id, int notification) {
        if (id == IDOK) {
            // When this returns false the dialog stays open, so the user can try again or cancel.
            if (!PerformUninstall(window_, folder_)) return;
            FinishUninstall(window_);
            End(1);
        } else if (id == IDCANCEL) {
            RemoveUninstallerCopy();
            End(1);
        } else if (id == kLanguage && notification == CBN_SELENDOK) {
            const int lang = SelectedLanguage(GetDlgItem(window_, kLanguage));
            if (lang >= 0) SetLangIndex(lang);
            ApplyInstallerTexts(window_);
        }
    }

    HWND window_ = nullptr;
    std::wstring folder_;
};

bool HasToken(const wchar_t* token) {
    CmdLineArgs args;
    args.Tokenize(App().CommandLine, u':');
    return args.HasFlag(U(token), true);
}

}  // namespace

int RunUninstaller() {
    const std::u16string folder = DecodeUninstallPath(App().UninstallPath);
    // Three characters are the shortest full path, as in "C:\"; anything shorter, including
    // nothing, means stage 1.
    if (folder.size() >= 3) {
        CUninstallerDlg dlg(Ws(folder));
        dlg.Show();
    } else {
        StartUninstallCopy();
    }
    return 0;
}

bool StartUninstallCopy() {
    IInstallEnv& env = InstallEnv();
    const std::wstring exe = env.ExePath();
    const std::wstring folder = Ws(ParentFolder(Us(exe)));
    const std::wstring product = Ws(App().ProductName);

    // The path must be set before the next read, which takes the administrator flag from the ini
    // file beside the program; a missing flag counts as 0.
    CIniSettings::SetPath(JoinFolder(folder, product + L"_Uninstall.ini"));
    const bool adminInstall = CIniSettings::ReadProgramInt(W(kKeyAdminInstall), 0) != 0;
    const bool admin = env.IsAdminHkcr();

    // An installation made as administrator is removed with the rights: ask
    // for them here, from the installed (protected) program, before anything
    // is copied into the user's temporary folder.
    if (adminInstall && !admin && !HasToken(kElevatedStageToken)) {
        LaunchRecord r;
        r.verb = L"runas";
        r.file = exe;
        // The restarted process sees the token and skips this branch even if it still does not
        // count as administrator, so it cannot restart itself endlessly.
        r.parameters = Ws(kUninstallSwitch) + L" " + kElevatedStageToken;
        r.folder = folder;
        return Launcher().Start(r);
    }

    return StartHeldUninstallCopy(exe, adminInstall || admin, L"", SW_RESTORE);
}

bool StartHeldUninstallCopy(const std::wstring& exe, bool adminCopyName, const std::wstring& extraArgs, int show) {
    IInstallEnv& env = InstallEnv();
    const std::wstring folder = Ws(ParentFolder(Us(exe)));
    // Elevated, the copy must not sit where the user's normal processes could
    // swap it: an admins-only folder in the temporary folder, held open without
    // share-delete, and the copy held without share-write or share-delete, until
    // the copy has started; so neither can be renamed and replaced meanwhile.
    CFileHandle heldFolder;
    const std::wstring privateFolder = CreateHeldPrivateFolder(env.TempFolder(), env.RunsElevated(), heldFolder);
    if (privateFolder.empty()) return false;
    const std::wstring copy = JoinFolder(privateFolder, Ws(UninstallCopyName(App().ProductName, adminCopyName)));
    // TRUE makes the copy fail when the name already exists, so a file that was there before is
    // neither overwritten nor started.
    if (!CopyFileW(exe.c_str(), copy.c_str(), TRUE)) {
        // The folder is held without share-delete, so the handle must be closed before the folder
        // can be removed.
        heldFolder.Close();
        RemoveDirectoryW(privateFolder.c_str());
        return false;
    }
    CFileHandle heldCopy(CreateFileW(copy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!heldCopy.Valid()) {
        DeleteFileW(copy.c_str());
        heldFolder.Close();
        RemoveDirectoryW(privateFolder.c_str());
        return false;
    }
    // The copy inherits this process's rights; no second prompt.
    LaunchRecord r;
    r.api = LaunchRecord::Api::Process;
    r.file = copy;
    // The folder argument is what makes the started copy take stage 2 in RunUninstaller.
    r.parameters = Ws(kUninstallSwitch) + extraArgs + L" -?UNPATH:" + Ws(EncodeUninstallPath(Us(folder)));
    r.folder = privateFolder;
    r.show = show;
    // On success both files stay on disk for the running copy, which removes itself at the end of
    // stage 2.
    if (Launcher().Start(r)) return true;
    // Undone from the inside out: the copy's handle, the copy, the folder's handle, then the
    // folder, which must be empty to be removed.
    heldCopy.Close();
    DeleteFileW(copy.c_str());
    heldFolder.Close();
    RemoveDirectoryW(privateFolder.c_str());
    return false;
}
