/*
 * Runs the installer as a modal dialog and hands the user's choices to PerformInstall. Proc finds
 * the dialog object through the window's user data and sends each command through a table to its
 * handler. OnInit sets the language first, then fills the lists, boxes and texts from it. The
 * dialog ends after a successful installation, after cancelling or closing, or when an elevated
 * copy has been started in its place.
 */
#include "installer/installer_dlg_win.h"

#include <windows.h>
#include <shlobj.h>

#include <iterator>

#include "app/app_state.h"
#include "framework/dlg_base_win.h"
#include "framework/gdi_win.h"
#include "framework/launcher_win.h"
#include "framework/own_image_win.h"
#include "framework/wstr_win.h"
#include "installer/install_env_win.h"
#include "installer/install_rules.h"
#include "installer/installer_texts_win.h"
#include "installer/perform_install_win.h"
#include "installer/uninstall_entry_win.h"
#include "lang/lang_archive.h"

namespace {

constexpr int kDialog = 193;
constexpr int kFolder = 1000, kLanguage = 1002, kDesktop = 1011, kChange = 1021, kAutostart = 1036,
              kStartMenu = 1040, kAllUsers = 1042, kPortable = 1046, kAdmin = 1049, kShield = 1129, kEula = 1131;
constexpr int kShieldIcon = 16747;

// The object lives on the stack of the function that runs it. The window may keep a plain pointer
// to it because Show returns only after the modal dialog has ended.
class CInstallerDlg {
public:
    explicit CInstallerDlg(bool portable) : portable_(portable) {}
    int Show() {
        return static_cast<int>(DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kDialog), nullptr, Proc,
                                                reinterpret_cast<LPARAM>(this)));
    }

private:
    using Handler = void (CInstallerDlg::*)();
    struct Command {
        int id;
        int notification;  // -1: any
        Handler handler;
    };
    static const Command kCommands[];

    // The command table is defined after the class, so the lookup is too.
    void Dispatch(int id, int notification);

    static INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_INITDIALOG) {
            auto* self = reinterpret_cast<CInstallerDlg*>(lParam);
            // Stored before OnInit, because the messages OnInit sends to the controls can come
            // back to this procedure as notifications.
            SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
            self->window_ = hwnd;
            self->OnInit();
            return TRUE;
        }
        auto* self = reinterpret_cast<CInstallerDlg*>(GetWindowLongPtrW(hwnd, DWLP_USER));
        // Windows sends some messages, such as WM_SETFONT, before WM_INITDIALOG, when no object is
        // attached yet.
        if (!self) return FALSE;
        if (msg == WM_COMMAND) {
            self->Dispatch(LOWORD(wParam), HIWORD(wParam));
        } else if (msg == WM_CLOSE) {
            // Handled: the default would also send Cancel.
            self->End(0);
            return TRUE;
        } else if (msg == WM_DESTROY) {
            ReleaseHeaderBanner(hwnd);
        }
        return FALSE;
    }

    HWND Item(int id) const { return GetDlgItem(window_, id); }
    bool Checked(int id) const { return IsDlgButtonChecked(window_, id) == BST_CHECKED; }
    // CheckDlgButton raises no BN_CLICKED, so a box set from code does not run its handler.
    // OnElevatedBox relies on this when it clears the box that was just clicked.
    void Check(int id, bool on) { CheckDlgButton(window_, id, on ? BST_CHECKED : BST_UNCHECKED); }

    // EndDialog only marks the dialog for closing, and the window goes once the handler has
    // returned. The quit message is meant for the thread's queue, so open no further modal window
    // after this call. The result, 0 or 1, is ignored by both functions that run the dialog.
    void End(int result) {
        EndDialog(window_, result);
        PostQuitMessage(1);
    }

    void OnInit() {
        IInstallEnv& env = InstallEnv();
        const bool admin = env.IsAdminHkcr();
        const std::u16string title = InstallerTitle(u"Micro Install ", admin, AppInfoText(19));
        SetWindowTextW(window_, W(title.c_str()));
        // Has to precede FillLanguageBox, which selects the current language, and
        // ApplyInstallerTexts, which reads its texts. The value -1 leaves the language as it is.
        if (App().InstallerLanguage != -1) SetLangIndex(App().InstallerLanguage);
        FillLanguageBox(Item(kLanguage), L" <===> ");

        FolderProposalInputs in;
        in.product = App().ProductName;
        in.appDataFolder = Us(env.ShellFolder(CSIDL_APPDATA));
        in.programFiles = Us(env.ShellFolder(CSIDL_PROGRAM_FILES));
        in.installedFolder = Us(InstalledFolder(false));
        in.drives = env.Drives();
        in.admin = admin;
        in.portable = portable_;
        const FolderProposals p = ProposeFolders(in);
        HWND folder = Item(kFolder);
        for (const auto& e : p.entries) SendMessageW(folder, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(e.c_str())));
        // The index counts entries in the order they were added, so it fits only while the combo
        // box does not sort its list.
        SendMessageW(folder, CB_SETCURSEL, static_cast<WPARAM>(p.selected), 0);
        if (portable_) Check(kPortable, true);

        Check(kDesktop, true);
        Check(kAutostart, true);
        if (admin) {
            Check(kAllUsers, true);
            Check(kAdmin, true);
        }
        // Loaded without LR_SHARED, the icon has to be destroyed by its owner, which is shield_.
        // The static control merely displays it, so the handle must outlive the control. If
        // loading fails, the control stays as the dialog template made it.
        shield_.Reset(static_cast<HICON>(
            LoadImageW(GetModuleHandleW(L"shell32.dll"), MAKEINTRESOURCEW(kShieldIcon), IMAGE_ICON, 32, 32, 0)));
        if (shield_) {
            SetWindowPos(Item(kShield), nullptr, 0, 0, 32, 32, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            SendMessageW(Item(kShield), STM_SETICON, reinterpret_cast<WPARAM>(shield_.Get()), 0);
        }
        ApplyInstallerTexts(window_);
        DrawHeaderBanner(window_);
    }

    void OnChange() {
        BROWSEINFOW bi{};
        bi.hwndOwner = window_;
        bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
        PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&bi);
        if (!pidl) return;
        wchar_t path[1024] = {};
        const bool ok = SHGetPathFromIDListW(pidl, path) && path[0];
        // The item list belongs to this method and is freed before the result is tested, so that
        // both ways out release it.
        CoTaskMemFree(pidl);
        if (!ok) return;
        // Picking a drive root yields "D:\", and adding "\Mnemora" doubles the backslash, which
        // collapsing reduces to "D:\Mnemora".
        const std::u16string text = CollapseFolderSeparators(U(path) + (u"\\" + App().ProductName));
        SendMessageW(Item(kFolder), CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(W(text.c_str())));
        SendMessageW(Item(kFolder), CB_SETCURSEL, 0, 0);
    }

    void OnLanguage() {
        const int lang = SelectedLanguage(Item(kLanguage));
        if (lang < 0) return;
        SetLangIndex(lang);
        ApplyInstallerTexts(window_);
    }

    void OnEula() {
        LaunchRecord r;
        r.verb = L"open";
        r.file = LangIndex() == 0 ? Ws(AppInfoText(23)) + L"/Lizenz" : Ws(AppInfoText(24)) + L"/Eula";
        r.show = SW_SHOW;
        r.owner = window_;
        Launcher().Start(r);
    }

    // Installing for all users needs the rights first: the installer starts
    // again elevated, in the same language, and this one ends.
    void OnElevatedBox(int id) {
        // With the rights already present, both boxes are ordinary options and a click needs no
        // restart.
        if (InstallEnv().IsAdminHkcr()) return;
        std::wstring params = L"m_lang_id:" + std::to_wstring(LangIndex()) + L" -?install";
        // Read before the clicked box is cleared below. With language 2, a click on the all-users
        // box gives "m_lang_id:2 -?install forall", while a click on the administrator box leaves
        // out "forall".
        if (Checked(kAllUsers)) params += L" forall";
        LaunchRecord r;
        r.verb = L"runas";
        r.file = InstallEnv().ExePath();
        r.parameters = params;
        r.owner = window_;
        const bool started = Launcher().Start(r);
        // This process never gained the rights, so the box goes back to unchecked. If the start
        // fails, for example because the user declines the elevation prompt, the dialog stays open
        // for an ordinary installation.
        Check(id, false);
        if (started) End(1);
    }
    void OnAllUsers() { OnElevatedBox(kAllUsers); }
    void OnAdmin() { OnElevatedBox(kAdmin); }

    // Portable and all-users exclude each other here. Unchecking portable only enables the other
    // box again and does not restore its earlier state.
    void OnPortable() {
        const bool portable = Checked(kPortable);
        if (portable) Check(kAllUsers, false);
        EnableWindow(Item(kAllUsers), !portable);
    }

    void OnInstall() {
        wchar_t typed[1024] = {};
        GetWindowTextW(Item(kFolder), typed, 1024);
        InstallRequest req;
        req.typedFolder = typed;
        req.desktopShortcut = Checked(kDesktop);
        req.autostart = Checked(kAutostart);
        req.startMenuShortcut = Checked(kStartMenu);
        req.allUsers = Checked(kAllUsers);
        req.portable = Checked(kPortable);
        const InstallOutcome out = PerformInstall(window_, req);
        // The folder is shown even when the installation failed, so the user sees the path that
        // was worked with. After a failure the dialog stays open with all choices kept, ready for
        // another try.
        if (!out.folder.empty()) SetWindowTextW(Item(kFolder), out.folder.c_str());
        if (out.ok) End(1);
    }

    // Reached by the Cancel button and also by the Escape key, which the dialog manager turns into
    // IDCANCEL.
    void OnCancel() { End(1); }

    HWND window_ = nullptr;
    bool portable_;
    CIconHandle shield_;
};

// Check boxes react to clicks alone, and the language box only to a choice the user has confirmed.
// CB_SETCURSEL sends no such notification, so filling the list does not trigger OnLanguage.
const CInstallerDlg::Command CInstallerDlg::kCommands[] = {
    {kChange, -1, &CInstallerDlg::OnChange},       {kLanguage, CBN_SELENDOK, &CInstallerDlg::OnLanguage},
    {kEula, -1, &CInstallerDlg::OnEula},           {kAllUsers, BN_CLICKED, &CInstallerDlg::OnAllUsers},
    {kAdmin, BN_CLICKED, &CInstallerDlg::OnAdmin}, {kPortable, BN_CLICKED, &CInstallerDlg::OnPortable},
    {IDOK, -1, &CInstallerDlg::OnInstall},         {IDCANCEL, -1, &CInstallerDlg::OnCancel},
};

void CInstallerDlg::Dispatch(int id, int notification) {
    for (const Command& c : kCommands)
        if (c.id == id && (c.notification < 0 || c.notification == notification)) {
            (this->*c.handler)();
            return;
        }
}

}  // namespace

int RunInstaller() {
    // Held from now on, so what is installed is this file, whatever its name points to later.
    const COwnImageHold image(InstallEnv().ExePath());
    CInstallerDlg dlg(false);
    dlg.Show();
    return 0;
}

// The flag checks the portable box and makes ProposeFolders select the first usable drive, unless
// an earlier installation is found, which takes precedence.
int RunPortableInstaller() {
    const COwnImageHold image(InstallEnv().ExePath());
    CInstallerDlg dlg(true);
    dlg.Show();
    return 0;
}
