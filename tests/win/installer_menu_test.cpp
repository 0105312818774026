// The main window's uninstall item for an installed copy (quoted or old
// registration, this user's or the machine's, or just the installation record
// beside the program) and what its commands start.
#include <gtest/gtest.h>

#include "framework/dlg_base_win.h"
#include "installer/uninstall_commands_win.h"
#include "installer_test_env.h"
#include "mainwnd/main_dlg_win.h"

using namespace installer_test;

namespace {

// Searches depth first by position. An entry that opens a submenu is only descended into and its
// own ID is never compared. If GetMenuItemCount fails it returns -1, the loop does not run and the
// answer is false.
bool HasItem(HMENU menu, UINT id) {
    const int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            if (HasItem(sub, id)) return true;
        } else if (GetMenuItemID(menu, i) == id) {
            return true;
        }
    }
    return false;
}

// Whether a fresh main window's menu offers the registered uninstall (33204)
// instead of deleting the copy (44993).
bool OffersRegisteredUninstall() {
    CMainDlg dlg;
    HMENU menu = dlg.BuildMenu();
    const bool registered = HasItem(menu, kCmdUninstallRegistered);
    // Exactly one of the two items must be present; both or neither fails here, whatever the
    // caller expects.
    EXPECT_NE(registered, HasItem(menu, kCmdUninstallThisCopy));
    DestroyMenu(menu);
    return registered;
}

}  // namespace

TEST(InstallerMenu, InstalledCopyIsRecognisedByEveryFormOfRegistration) {
    Fixture f;
    const std::wstring exe = OwnExePath();
    // The baseline: nothing is registered yet, so a later true comes from what the test writes.
    EXPECT_FALSE(OffersRegisteredUninstall());

    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        for (const std::wstring& command : {L"\"" + exe + L"\" -?uninstall", exe + L" -?uninstall"}) {
            SetRegText(root, UninstallKeyBackup::kPath, L"UninstallString", command);
            EXPECT_TRUE(OffersRegisteredUninstall()) << settings_test::Narrow(command);
        }
        // Replaces the value with a command for another path, so the mere presence of a
        // registration must not count.
        SetRegText(root, UninstallKeyBackup::kPath, L"UninstallString", L"\"C:\\elsewhere\\Mnemora.exe\" -?uninstall");
        EXPECT_FALSE(OffersRegisteredUninstall());
        // Without this the current user's key would still be there while the machine's is tested,
        // and a leftover key could blur the record case below.
        RegDeleteKeyW(root, UninstallKeyBackup::kPath);
    }

    // An installation record beside the program, without any registration.
    const std::wstring record = exe.substr(0, exe.find_last_of(L'\\')) + L"\\Mnemora_Uninstall.ini";
    // The test writes and then deletes this file, which would destroy a record that was already
    // there.
    ASSERT_EQ(GetFileAttributesW(record.c_str()), INVALID_FILE_ATTRIBUTES) << "a record is already there";
    ASSERT_TRUE(settings_test::WriteBytes(record, settings_test::Utf16File(L"[Program]\r\nfor_all_install=0\r\n")));
    const bool byRecord = OffersRegisteredUninstall();
    // Deleted before the result is judged; a record left behind would make the baseline check fail
    // on the next run.
    DeleteFileW(record.c_str());
    EXPECT_TRUE(byRecord);
}

TEST(InstallerMenu, UninstallCommandsStartTheRegisteredProgramQuoted) {
    Fixture f;
    struct Case {
        std::u16string command;
        bool elevated;
    } cases[] = {
        {u"\"C:\\inst dir\\Mnemora\\Mnemora.exe\" -?uninstall", true},
        {u"C:\\inst dir\\Mnemora\\Mnemora.exe -?uninstall", false},
    };
    // Both forms must split at the same place. The second has no quotes and a space in its folder,
    // so cutting at the first space would give "C:\inst" as the program.
    for (const Case& c : cases) {
        f.launcher.records.clear();
        ASSERT_TRUE(StartRegisteredUninstaller(c.command, c.elevated));
        ASSERT_EQ(f.launcher.records.size(), 1u);
        EXPECT_EQ(f.launcher.records[0].file, L"C:\\inst dir\\Mnemora\\Mnemora.exe");
        EXPECT_EQ(f.launcher.records[0].parameters, L"-?uninstall");
        EXPECT_EQ(f.launcher.records[0].verb, c.elevated ? L"runas" : L"");
    }
    f.launcher.records.clear();
    EXPECT_FALSE(StartRegisteredUninstaller(u"", true));
    // The command is one that worked above, so the false can only come from the launcher's refusal
    // being passed on.
    f.launcher.answer = false;
    EXPECT_FALSE(StartRegisteredUninstaller(cases[0].command, true));
}
