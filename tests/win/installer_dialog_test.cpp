// The installer dialog from its real template, driven from a second thread
// while the test thread runs it modally: title, folder proposals from the
// drive list and an earlier installation, the option boxes, and the
// elevated restart for installing for all users.
#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <iterator>
#include <thread>

#include "installer/installer_dlg_win.h"
#include "installer_test_env.h"

using namespace installer_test;
using settings_test::Narrow;

namespace {

constexpr int kFolder = 1000, kDesktop = 1011, kAutostart = 1036, kAllUsers = 1042, kPortable = 1046, kAdmin = 1049;

struct FindDialog {
    HWND found = nullptr;
};
BOOL CALLBACK FindDialogProc(HWND h, LPARAM lp) {
    wchar_t title[128] = {};
    GetWindowTextW(h, title, 128);
    constexpr wchar_t kPrefix[] = L"Micro Install";
    if (wcsncmp(title, kPrefix, std::size(kPrefix) - 1) != 0) return TRUE;
    reinterpret_cast<FindDialog*>(lp)->found = h;
    return FALSE;
}

// Runs the installer on this thread while drive(dialog) runs on another; the
// dialog is cancelled afterwards if it is still open. The quit message the
// dialog posts is taken off the queue again.
void RunDriven(bool portable, const std::function<void(HWND)>& drive) {
    const DWORD thread = GetCurrentThreadId();
    std::thread driver([&] {
        FindDialog f;
        for (int i = 0; i < 500 && !f.found; ++i) {
            Sleep(10);
            EnumThreadWindows(thread, FindDialogProc, reinterpret_cast<LPARAM>(&f));
        }
        if (!f.found) {
            ADD_FAILURE() << "no installer dialog";
            return;
        }
        // Found as soon as it exists; on a loaded machine it is shown a little later.
        for (int i = 0; i < 500 && IsWindow(f.found) && !IsWindowVisible(f.found); ++i) Sleep(10);
        drive(f.found);
        if (IsWindow(f.found)) PostMessageW(f.found, WM_COMMAND, IDCANCEL, 0);
    });
    if (portable) RunPortableInstaller();
    else RunInstaller();
    driver.join();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

bool Checked(HWND dlg, int id) { return SendDlgItemMessageW(dlg, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void Click(HWND dlg, int id) { SendDlgItemMessageW(dlg, id, BM_CLICK, 0, 0); }

std::vector<std::wstring> Entries(HWND dlg, int* selected) {
    HWND box = GetDlgItem(dlg, kFolder);
    std::vector<std::wstring> out;
    const LRESULT n = SendMessageW(box, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        wchar_t text[1024] = {};
        SendMessageW(box, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        out.push_back(text);
    }
    *selected = static_cast<int>(SendMessageW(box, CB_GETCURSEL, 0, 0));
    return out;
}

std::wstring Title(HWND dlg) {
    wchar_t t[128] = {};
    GetWindowTextW(dlg, t, 128);
    return t;
}

}  // namespace

TEST(InstallerDialog, UserInstallerProposesFoldersAndRestartsElevatedForAllUsers) {
    Fixture f;
    f.env.drives = {{u"A:\\", DriveKind::Removable}, {u"C:\\", DriveKind::Fixed}, {u"D:\\", DriveKind::CdRom}};
    SetRegText(HKEY_CURRENT_USER, UninstallKeyBackup::kPath, L"UninstallString",
               L"\"X:\\old dir\\Mnemora\\Mnemora.exe\" -?uninstall");
    f.launcher.answer = false;

    std::wstring title;
    std::vector<std::wstring> entries;
    int selected = -2;
    bool desktop = false, autostart = false, allUsers = true, disabledByPortable = false, enabledAgain = false;
    bool openAfterRefusal = false, boxAfterRefusal = true, closedAfterStart = false;
    RunDriven(false, [&](HWND dlg) {
        title = Title(dlg);
        entries = Entries(dlg, &selected);
        desktop = Checked(dlg, kDesktop);
        autostart = Checked(dlg, kAutostart);
        allUsers = Checked(dlg, kAllUsers);
        Click(dlg, kPortable);
        disabledByPortable = !IsWindowEnabled(GetDlgItem(dlg, kAllUsers)) && !Checked(dlg, kAllUsers);
        Click(dlg, kPortable);
        enabledAgain = IsWindowEnabled(GetDlgItem(dlg, kAllUsers)) != FALSE;
        // The user refuses the elevation prompt: the box goes back, the dialog stays.
        Click(dlg, kAllUsers);
        openAfterRefusal = IsWindowVisible(dlg) != FALSE;
        boxAfterRefusal = Checked(dlg, kAllUsers);
        // Accepted: this installer ends.
        f.launcher.answer = true;
        Click(dlg, kAdmin);
        for (int i = 0; i < 200 && IsWindow(dlg); ++i) Sleep(10);
        closedAfterStart = !IsWindow(dlg);
    });

    EXPECT_EQ(title, L"Micro Install  - Mnemora 1.06");
    const std::vector<std::wstring> expected = {f.env.appData + L"\\Mnemora", L"C:\\Mnemora", L"C:\\Tallowmere\\Mnemora",
                                                L"X:\\old dir\\Mnemora"};
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(selected, 3);
    EXPECT_TRUE(desktop);
    EXPECT_TRUE(autostart);
    EXPECT_FALSE(allUsers);
    EXPECT_TRUE(disabledByPortable);
    EXPECT_TRUE(enabledAgain);
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_FALSE(boxAfterRefusal);
    EXPECT_TRUE(closedAfterStart);
    ASSERT_EQ(f.launcher.records.size(), 2u);
    for (const LaunchRecord& r : f.launcher.records) {
        EXPECT_EQ(r.verb, L"runas");
        EXPECT_EQ(r.file, f.env.exe);
    }
    EXPECT_EQ(f.launcher.records[0].parameters, L"m_lang_id:1 -?install forall");
    EXPECT_EQ(f.launcher.records[1].parameters, L"m_lang_id:1 -?install");
}

TEST(InstallerDialog, ElevatedPortableInstallerPicksTheFirstDriveAndChecksBothBoxes) {
    Fixture f;
    f.env.admin = true;
    f.env.drives = {{u"B:\\", DriveKind::Removable}, {u"E:\\", DriveKind::Removable}, {u"F:\\", DriveKind::Fixed}};
    std::wstring title;
    std::vector<std::wstring> entries;
    int selected = -2;
    bool portable = false, allUsers = false, admin = false;
    RunDriven(true, [&](HWND dlg) {
        title = Title(dlg);
        entries = Entries(dlg, &selected);
        portable = Checked(dlg, kPortable);
        allUsers = Checked(dlg, kAllUsers);
        admin = Checked(dlg, kAdmin);
        // With the rights the box just toggles; nothing is started.
        Click(dlg, kAllUsers);
    });
    EXPECT_EQ(title, L"Micro Install (Admin) - Mnemora 1.06");
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[1], f.env.programFiles + L"\\Mnemora");
    ASSERT_GE(selected, 0);
    EXPECT_EQ(entries[static_cast<size_t>(selected)], L"E:\\Mnemora");
    EXPECT_TRUE(portable);
    EXPECT_TRUE(allUsers);
    EXPECT_TRUE(admin);
    EXPECT_TRUE(f.launcher.records.empty());
}
