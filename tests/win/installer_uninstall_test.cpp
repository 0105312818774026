// Uninstalling from sandbox folders: only what belongs to the installed copy
// goes; the first stage's copy and elevation; the uninstall page hand-over;
// the script writer.
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "framework/wstr_win.h"
#include "installer/install_files_win.h"
#include "installer/perform_install_win.h"
#include "installer/perform_uninstall_win.h"
#include "installer/script_runner_win.h"
#include "installer/shortcut_win.h"
#include "installer/uninstall_page_win.h"
#include "installer/uninstaller_win.h"
#include "installer_test_env.h"
#include "lang/lang_archive.h"

using namespace installer_test;
using settings_test::Narrow;

namespace {

std::wstring Install(Fixture& f, const std::wstring& folder, bool desktop) {
    InstallRequest r;
    r.typedFolder = folder;
    r.desktopShortcut = desktop;
    r.autostart = true;
    r.startMenuShortcut = true;
    EXPECT_TRUE(PerformInstall(nullptr, r).ok);
    f.launcher.records.clear();
    f.env.asked.clear();
    return folder + L"\\Mnemora.exe";
}

}  // namespace

TEST(InstallerUninstall, RemovesItsOwnFilesShortcutsKeyAndRunValue) {
    Fixture f;
    const std::wstring folder = f.box.Root() + L"\\inst dir\\Mnemora";
    const std::wstring exe = Install(f, folder, true);
    ASSERT_FALSE(RegText(HKEY_CURRENT_USER, UninstallKeyBackup::kPath, L"UninstallString").empty());

    ASSERT_TRUE(PerformUninstall(nullptr, folder)) << (f.env.asked.empty() ? "" : Narrow(f.env.asked[0]));
    EXPECT_TRUE(f.env.asked.empty());
    for (const std::wstring& gone : {exe, folder + L"\\Mnemora_Uninstall.ini", folder + L"\\Mnemora_Uninstall.lnk",
                                     f.env.desktop + L"\\Mnemora.lnk", f.env.startMenu + L"\\Mnemora.lnk",
                                     f.env.programs + L"\\Mnemora", folder})
        EXPECT_EQ(FileKind(gone), 0) << Narrow(gone);
    EXPECT_TRUE(RegText(HKEY_CURRENT_USER, UninstallKeyBackup::kPath, L"UninstallString").empty());
    EXPECT_TRUE(RegText(HKEY_CURRENT_USER, kRunKey, L"Mnemora").empty());
    // The settings in the application-data folder stay for a later installation.
    EXPECT_EQ(FileKind(f.env.appData + L"\\Mnemora\\Mnemora.ini"), 1);
}

TEST(InstallerUninstall, LeavesWhatNamesAnotherCopy) {
    Fixture f;
    const std::wstring folder = f.box.Root() + L"\\mine\\Mnemora";
    const std::wstring exe = Install(f, folder, false);
    // Another copy's shortcut where ours would be, its registration and Run
    // value, and a file of the user's in our folder.
    const std::wstring other = f.box.Dir(L"other\\Mnemora") + L"\\Mnemora.exe";
    ASSERT_TRUE(settings_test::WriteBytes(other, "other"));
    const std::wstring foreignLink = f.env.desktop + L"\\Mnemora.lnk";
    ASSERT_TRUE(CreateShortcut(other, foreignLink, f.box.Root(), L"", 0));
    const std::wstring otherCommand = L"\"" + other + L"\" -?uninstall";
    SetRegText(HKEY_CURRENT_USER, UninstallKeyBackup::kPath, L"UninstallString", otherCommand);
    SetRegText(HKEY_CURRENT_USER, kRunKey, L"Mnemora", L"\"" + other + L"\" -bg");
    const std::wstring userFile = folder + L"\\notes.txt";
    ASSERT_TRUE(settings_test::WriteBytes(userFile, "mine"));

    ASSERT_TRUE(PerformUninstall(nullptr, folder));
    EXPECT_EQ(FileKind(exe), 0);
    EXPECT_EQ(FileKind(foreignLink), 1);
    EXPECT_EQ(RegText(HKEY_CURRENT_USER, UninstallKeyBackup::kPath, L"UninstallString"), otherCommand);
    EXPECT_EQ(RegText(HKEY_CURRENT_USER, kRunKey, L"Mnemora"), L"\"" + other + L"\" -bg");
    EXPECT_EQ(FileKind(userFile), 1);
    EXPECT_EQ(FileKind(folder), 2);
}

TEST(InstallerUninstall, RunningProgramOrMissingRecordStopsBeforeAnyDeletion) {
    Fixture f;
    const std::wstring folder = f.box.Root() + L"\\busy\\Mnemora";
    const std::wstring exe = Install(f, folder, true);
    HANDLE running = CreateFileW(exe.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(running, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(PerformUninstall(nullptr, folder));
    CloseHandle(running);
    ASSERT_EQ(f.env.asked.size(), 1u);
    EXPECT_EQ(f.env.asked[0], L"File access error:\r\n'" + exe + L"'\r\n\r\nPlease close the program");
    EXPECT_EQ(FileKind(f.env.desktop + L"\\Mnemora.lnk"), 1);

    const std::wstring empty = f.box.Dir(L"empty");
    f.env.asked.clear();
    EXPECT_FALSE(PerformUninstall(nullptr, empty));
    ASSERT_EQ(f.env.asked.size(), 1u);
    EXPECT_EQ(f.env.asked[0], L"File access error:\r\n" + empty + L"\\Mnemora_Uninstall.ini");
    // A missing program file is not created by the in-use test.
    EXPECT_EQ(FileKind(empty + L"\\Mnemora.exe"), 0);
}

TEST(InstallerUninstall, FirstStageCopiesIntoAFreshPrivateFolderOrAsksForRightsFirst) {
    Fixture f;
    const std::wstring folder = f.box.Dir(L"inst dir\\Mnemora");
    f.env.exe = folder + L"\\Mnemora.exe";
    ASSERT_TRUE(settings_test::WriteBytes(f.env.exe, "program"));
    const std::wstring record = folder + L"\\Mnemora_Uninstall.ini";
    ASSERT_TRUE(settings_test::WriteBytes(record, settings_test::Utf16File(L"[Program]\r\nadmin_install=0\r\n")));

    ASSERT_TRUE(StartUninstallCopy());
    ASSERT_EQ(f.launcher.records.size(), 1u);
    const LaunchRecord r = f.launcher.records[0];
    EXPECT_EQ(r.api, LaunchRecord::Api::Process);
    EXPECT_EQ(r.parameters, L"-?uninstall -?UNPATH:" + f.box.Root() + L"\\inst%20dir\\Mnemora");
    EXPECT_TRUE(IsPrivateFolderName(Us(r.folder.substr(r.folder.find_last_of(L'\\') + 1))));
    EXPECT_EQ(r.file, r.folder + L"\\Mnemora_away_with_it.exe");
    EXPECT_EQ(settings_test::ReadBytes(r.file), std::optional<std::string>("program"));
    EXPECT_TRUE(settings_test::SamePath(r.folder.substr(0, r.folder.find_last_of(L'\\')), f.env.temp));

    // Installed as administrator, run without the rights: the installed
    // program itself asks for them; nothing is copied yet.
    f.launcher.records.clear();
    ASSERT_TRUE(settings_test::WriteBytes(record, settings_test::Utf16File(L"[Program]\r\nadmin_install=1\r\n")));
    ASSERT_TRUE(StartUninstallCopy());
    ASSERT_EQ(f.launcher.records.size(), 1u);
    EXPECT_EQ(f.launcher.records[0].verb, L"runas");
    EXPECT_EQ(f.launcher.records[0].file, f.env.exe);
    EXPECT_EQ(f.launcher.records[0].parameters, L"-?uninstall -?elevated");

    // With the rights the copy gets the administrator's name.
    f.launcher.records.clear();
    f.env.admin = true;
    ASSERT_TRUE(StartUninstallCopy());
    ASSERT_EQ(f.launcher.records.size(), 1u);
    EXPECT_EQ(LeafName(Us(f.launcher.records[0].file)), u"Mnemora_Uninstall.exe");
}

TEST(InstallerUninstall, PageOpensDirectlyOrThroughAUrlFileForExplorer) {
    Fixture f;
    Lang().SetCurrentIndex(CLangArchive::kEnglish);
    struct Zone {
        TimeZoneAnswer answer;
        long bias;
        int info;
    } zones[] = {{TimeZoneAnswer::Standard, -60, 29}, {TimeZoneAnswer::Daylight, 300, 21}, {TimeZoneAnswer::Failed, 0, 21}};
    for (const Zone& z : zones) {
        f.env.zone = z.answer;
        f.env.zoneBias = z.bias;
        EXPECT_EQ(RegionalSiteAddress(), Ws(AppInfoText(z.info)));
    }
    Lang().SetCurrentIndex(CLangArchive::kGerman);
    EXPECT_EQ(RegionalSiteAddress(), Ws(AppInfoText(20)));
    EXPECT_EQ(SiteAddress(), Ws(AppInfoText(20)) + L"/");
    Lang().SetCurrentIndex(CLangArchive::kEnglish);

    OpenUninstallPage(L"https://x.example/?a=1", false);
    ASSERT_EQ(f.launcher.records.size(), 1u);
    EXPECT_EQ(f.launcher.records[0].file, L"https://x.example/?a=1");
    EXPECT_EQ(f.launcher.records[0].show, SW_SHOWMAXIMIZED);

    f.launcher.records.clear();
    OpenUninstallPage(L"https://x.example/?a=1", true);
    ASSERT_EQ(f.launcher.records.size(), 1u);
    const LaunchRecord r = f.launcher.records[0];
    EXPECT_EQ(LeafName(Us(r.file)), u"explorer.exe");
    ASSERT_GE(r.parameters.size(), 2u);
    EXPECT_EQ(r.parameters.front(), L'"');
    EXPECT_EQ(r.parameters.back(), L'"');
    const std::wstring url = r.parameters.substr(1, r.parameters.size() - 2);
    EXPECT_EQ(LeafName(Us(url)), u"tallowmere_tmp_link.url");
    EXPECT_EQ(settings_test::ReadBytes(url),
              std::optional<std::string>(settings_test::Utf16File(L"[InternetShortcut]\r\nURL=https://x.example/?a=1\r\n\r\n")));
}

TEST(InstallerScriptRunner, StartsTheSystemInterpreterOnANewFileOnly) {
    Fixture f;
    const std::wstring folder = CreatePrivateFolder(f.env.temp);
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(CreatePrivateFolder(f.env.temp), folder);
    ASSERT_TRUE(WriteAndStartScript(folder, L"x_selfdestruct.bat", u"@echo off\r\nDEL /F /Q \"C:\\a b\\x.exe\"\r\n"));
    ASSERT_EQ(f.launcher.records.size(), 1u);
    const LaunchRecord r = f.launcher.records[0];
    wchar_t sys[MAX_PATH] = {};
    GetSystemDirectoryW(sys, MAX_PATH);
    EXPECT_EQ(r.api, LaunchRecord::Api::Process);
    EXPECT_EQ(r.file, std::wstring(sys) + L"\\cmd.exe");
    EXPECT_EQ(r.parameters, L"/d /c \"x_selfdestruct.bat\"");
    EXPECT_EQ(r.folder, folder);
    EXPECT_EQ(r.show, SW_HIDE);
    EXPECT_EQ(settings_test::ReadBytes(folder + L"\\x_selfdestruct.bat"),
              std::optional<std::string>("@echo off\r\nDEL /F /Q \"C:\\a b\\x.exe\"\r\n"));

    // Never over an existing file, and never a lossy conversion.
    f.launcher.records.clear();
    EXPECT_FALSE(WriteAndStartScript(folder, L"x_selfdestruct.bat", u"echo other\r\n"));
    EXPECT_FALSE(WriteAndStartScript(folder, L"y_selfdestruct.bat", u"DEL \"C:\\\u0436\u044b.exe\"\r\n"));
    EXPECT_EQ(FileKind(folder + L"\\y_selfdestruct.bat"), 0);
    EXPECT_TRUE(f.launcher.records.empty());
    std::string ansi;
    EXPECT_FALSE(ToAnsiExactly(u"\u0436", ansi));
    EXPECT_TRUE(ToAnsiExactly(u"a%b & c", ansi));
    EXPECT_EQ(ansi, "a%b & c");
}
