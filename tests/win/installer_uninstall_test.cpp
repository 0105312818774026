// Uninstalling from sandbox folders: only what belongs to the installed copy
// goes; the first stage's copy and elevation; the uninstall page hand-over;
// the script writer.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include "app/app_state.h"
#include "framework/wstr_win.h"
#include "installer/install_files_win.h"
#include "installer/perform_install_win.h"
#include "installer/perform_uninstall_win.h"
#include "installer/script_runner_win.h"
#include "installer/shortcut_win.h"
#include "installer/uninstall_commands_win.h"
#include "installer/uninstall_page_win.h"
#include "installer/uninstaller_win.h"
#include "installer_test_env.h"
#include "lang/lang_archive.h"

using namespace installer_test;
using settings_test::Narrow;

namespace {

// The checks on later launches and questions count from zero because both logs are cleared after
// the installation. EXPECT is used since ASSERT cannot return from a function with a result, so a
// failed installation is reported and the test runs on. The returned path is built from folder,
// not taken from PerformInstall.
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
    // Shows the registration was there to begin with; without it the check for an empty
    // UninstallString after the removal would pass on an installation that never registered.
    ASSERT_FALSE(RegText(HKEY_CURRENT_USER, UninstallKeyBackup::kPath, L"UninstallString").empty());

    ASSERT_TRUE(PerformUninstall(nullptr, folder)) << (f.env.asked.empty() ? "" : Narrow(f.env.asked[0]));
    EXPECT_TRUE(f.env.asked.empty());
    // FileKind gives 0 for nothing there, 1 for a file and 2 for a folder, as the tests here use
    // it. The installation folder is in the list as well, so the uninstall has to empty it
    // completely.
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
    // Without a desktop shortcut of its own, the installation leaves that name free for the other
    // copy's link created below.
    const std::wstring exe = Install(f, folder, false);
    // Another copy's shortcut where ours would be, its registration and Run
    // value, and a file of the user's in our folder.
    const std::wstring other = f.box.Dir(L"other\\Mnemora") + L"\\Mnemora.exe";
    ASSERT_TRUE(settings_test::WriteBytes(other, "other"));
    const std::wstring foreignLink = f.env.desktop + L"\\Mnemora.lnk";
    ASSERT_TRUE(CreateShortcut(other, foreignLink, f.box.Root(), L"", 0));
    // Same form as an own registration, with a different program path inside the quotes, so
    // ownership has to be judged by the path and not by the value's name or its presence.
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
    // Sharing for reading alone makes any attempt to open the file for writing or to delete it
    // fail with a sharing violation, which stands in for a running program.
    HANDLE running = CreateFileW(exe.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(running, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(PerformUninstall(nullptr, folder));
    // Closed before the ASSERT below, which would leave the function and the handle open.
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
    // The space in inst dir travels as %20, so this part of the unquoted path holds no space at
    // which the command line could be split.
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
    // The record still says admin_install=1, so the rights alone turn the request for elevation
    // into a copy, now under a different file name than the one of an ordinary installation.
    f.env.admin = true;
    ASSERT_TRUE(StartUninstallCopy());
    ASSERT_EQ(f.launcher.records.size(), 1u);
    EXPECT_EQ(LeafName(Us(f.launcher.records[0].file)), u"Mnemora_Uninstall.exe");
}

TEST(InstallerUninstall, PageOpensDirectlyOrThroughAUrlFileForExplorer) {
    Fixture f;
    Lang().SetCurrentIndex(CLangArchive::kEnglish);
    // Windows counts the bias in minutes to add to local time to reach UTC: -60 is one hour east
    // of it and 300 five hours west. info is the number of the text expected as the address; the
    // failed query must end at the same text as the western zone.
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
    // In German the answer is text 20 although the zone left over from the loop is Failed, which
    // in English gave text 21.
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
    // Guards front, back and the substr below: with fewer than two characters the length minus 2
    // would wrap round.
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
    // The interpreter is named by its full path in the system directory, so no cmd.exe from the
    // working folder or PATH can be picked up.
    EXPECT_EQ(r.file, std::wstring(sys) + L"\\cmd.exe");
    // /d skips AutoRun commands and /v:off turns off delayed expansion, so an exclamation mark in
    // a path stays a plain character. The script's name is relative and has to be found through
    // r.folder.
    EXPECT_EQ(r.parameters, L"/d /v:off /c \"x_selfdestruct.bat\"");
    EXPECT_EQ(r.folder, folder);
    EXPECT_EQ(r.show, SW_HIDE);
    EXPECT_EQ(settings_test::ReadBytes(folder + L"\\x_selfdestruct.bat"),
              std::optional<std::string>("@echo off\r\nDEL /F /Q \"C:\\a b\\x.exe\"\r\n"));

    // Never over an existing file, and never a lossy conversion.
    f.launcher.records.clear();
    EXPECT_FALSE(WriteAndStartScript(folder, L"x_selfdestruct.bat", u"echo other\r\n"));
    // These two Cyrillic letters have no place in OEM code pages such as 437 or 850, so the script
    // is refused as a whole; on a Cyrillic OEM code page this expectation would not hold.
    EXPECT_FALSE(WriteAndStartScript(folder, L"y_selfdestruct.bat", u"DEL \"C:\\\u0436\u044b.exe\"\r\n"));
    EXPECT_EQ(FileKind(folder + L"\\y_selfdestruct.bat"), 0);
    EXPECT_TRUE(f.launcher.records.empty());
    std::string oem;
    EXPECT_FALSE(ToOemExactly(u"\u0436", oem));
    EXPECT_TRUE(ToOemExactly(u"a%b & c", oem));
    EXPECT_EQ(oem, "a%b & c");
}

namespace {

// The script the recording launcher was asked to start, as written.
std::string StartedScript(const RecordingLauncher& l) {
    for (const LaunchRecord& r : l.records) {
        constexpr std::wstring_view start = L"/d /v:off /c \"";
        // rfind with position 0 tests for a prefix, so launches other than scripts, such as an
        // opened page, are passed over.
        if (r.parameters.rfind(start, 0) != 0) continue;
        // Takes what lies between the prefix and the closing quote. With x.bat the parameters have
        // 14 + 5 + 1 = 20 characters, and substr(14, 5) is the name.
        const std::wstring name = r.parameters.substr(start.size(), r.parameters.size() - start.size() - 1);
        return settings_test::ReadBytes(r.folder + L"\\" + name).value_or("");
    }
    // No script found gives an empty text, which makes the searches for DEL lines fail instead of
    // crashing the test.
    return {};
}

// A WM_QUIT left in the thread's queue would end the next message loop a later test runs. The
// filter takes out that message alone and leaves the others queued.
void DropQuitMessage() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

constexpr wchar_t kSessionManager[] = L"System\\CurrentControlSet\\Control\\Session Manager";

}  // namespace

TEST(InstallerUninstall, UninstallerCopyRemovesItselfByScriptOrAtRestartWhenElevated) {
    Fixture f;
    // This is the machine's real list of renames and deletions for the next restart, so the test
    // must not leave its own entries behind. The elevated part needs write access to
    // HKEY_LOCAL_MACHINE.
    ValueBackup pending(HKEY_LOCAL_MACHINE, kSessionManager, L"PendingFileRenameOperations");
    const std::wstring folder = CreatePrivateFolder(f.env.temp);
    ASSERT_FALSE(folder.empty());
    f.env.exe = folder + L"\\Mnemora_away_with_it.exe";
    ASSERT_TRUE(settings_test::WriteBytes(f.env.exe, "copy"));

    RemoveUninstallerCopy();
    const std::string script = StartedScript(f.launcher);
    EXPECT_NE(script.find("DEL /F /Q \"" + Narrow(f.env.exe) + "\""), std::string::npos) << script;
    EXPECT_NE(script.find("RD \"" + Narrow(folder) + "\""), std::string::npos) << script;

    // Elevated above the shell: no script, the files go at the next restart.
    f.launcher.records.clear();
    f.env.elevated = true;
    RemoveUninstallerCopy();
    EXPECT_TRUE(f.launcher.records.empty());
    wchar_t buf[8192] = {};
    // Keeps two characters free for the two terminators that close a multi-string.
    DWORD size = sizeof(buf) - 2 * sizeof(wchar_t);
    ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, kSessionManager, L"PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ,
                           nullptr, buf, &size),
              ERROR_SUCCESS);
    // Built with an explicit length since the entries are separated by zero characters; a plain C
    // string would stop after the first.
    std::wstring all(buf, size / sizeof(wchar_t));
    EXPECT_NE(all.find(L"Mnemora_away_with_it.exe"), std::wstring::npos);

    // A program that is not a first-stage copy is never touched.
    f.launcher.records.clear();
    f.env.elevated = false;
    // The name is one the first stage gives its copy when it has administrator rights, but the
    // folder is not a private one, so the name alone must not be enough.
    f.env.exe = f.box.Dir(L"inst\\Mnemora") + L"\\Mnemora_Uninstall.exe";
    RemoveUninstallerCopy();
    EXPECT_TRUE(f.launcher.records.empty());
}

TEST(InstallerUninstall, ThisCopyAsksFirstAndDeletesOnlyItsOwnRunValueAndSettings) {
    Fixture f;
    const std::wstring folder = f.box.Dir(L"portable copy");
    f.env.exe = folder + L"\\Mnemora.exe";
    ASSERT_TRUE(settings_test::WriteBytes(f.env.exe, "copy"));
    const std::wstring own = L"\"" + f.env.exe + L"\" -bg";
    SetRegText(HKEY_CURRENT_USER, kRunKey, L"Mnemora", own);

    for (int answer : {IDNO, IDCANCEL}) {
        f.env.answers = {answer};
        EXPECT_FALSE(UninstallThisCopy());
    }
    EXPECT_EQ(RegText(HKEY_CURRENT_USER, kRunKey, L"Mnemora"), own);
    EXPECT_TRUE(f.launcher.records.empty());

    // The shared settings file of the application-data folder stays.
    CIniSettings::SetPath(f.env.appData + L"\\Mnemora\\Mnemora.ini");
    f.env.answers = {IDYES};
    EXPECT_TRUE(UninstallThisCopy());
    DropQuitMessage();
    EXPECT_TRUE(RegText(HKEY_CURRENT_USER, kRunKey, L"Mnemora").empty());
    std::string script = StartedScript(f.launcher);
    EXPECT_NE(script.find("DEL /F /Q \"" + Narrow(f.env.exe) + "\""), std::string::npos) << script;
    EXPECT_EQ(script.find("Mnemora.ini"), std::string::npos) << script;
    ASSERT_FALSE(f.launcher.records.empty());
    // The page is the last launch, and just the beginning of its address is compared, so anything
    // appended to text 21 does not matter.
    EXPECT_EQ(f.launcher.records.back().file.rfind(Ws(AppInfoText(21)), 0), 0u) << Narrow(f.launcher.records.back().file);

    // Its own settings file beside it goes too; another copy's Run value stays.
    f.launcher.records.clear();
    const std::wstring other = L"\"C:\\elsewhere\\Mnemora.exe\" -bg";
    // The second round can use the same program file: the launcher recorded the first script
    // without running it, so the file was not deleted.
    SetRegText(HKEY_CURRENT_USER, kRunKey, L"Mnemora", other);
    CIniSettings::SetPath(folder + L"\\Mnemora.ini");
    f.env.answers = {IDYES};
    EXPECT_TRUE(UninstallThisCopy());
    DropQuitMessage();
    EXPECT_EQ(RegText(HKEY_CURRENT_USER, kRunKey, L"Mnemora"), other);
    script = StartedScript(f.launcher);
    EXPECT_NE(script.find("DEL /F /Q \"" + Narrow(folder) + "\\Mnemora.ini\""), std::string::npos) << script;
}

TEST(InstallerScriptRunner, ElevatedPrivateFolderAdmitsOnlyAdministratorsAndTheSystem) {
    Fixture f;
    const std::wstring folder = CreatePrivateFolder(f.env.temp, true);
    ASSERT_FALSE(folder.empty());
    PSECURITY_DESCRIPTOR sd = nullptr;
    PACL dacl = nullptr;
    // dacl points into the block returned in sd, so just sd is freed later.
    ASSERT_EQ(GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                    nullptr, &sd),
              ERROR_SUCCESS);
    wchar_t* text = nullptr;
    ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                                     &text, nullptr));
    const std::wstring sddl = text;
    LocalFree(text);
    LocalFree(sd);
    // Wine keeps a folder's descriptor only where the file system has extended
    // attributes; elsewhere it reports a made-up default.
    if (sddl.rfind(L"D:P", 0) != 0 && sddl.find(L";;;BA)") == std::wstring::npos)
        GTEST_SKIP() << "the file system keeps no security descriptors: " << Narrow(sddl);
    // In SDDL, D:P is a protected list that inherits nothing from the parent folder. An entry ends
    // with its account, as in (A;OICI;FA;;;BA): BA is the Administrators group, SY the system, BU
    // the Users group and WD everyone.
    EXPECT_EQ(sddl.rfind(L"D:P", 0), 0u) << Narrow(sddl);
    EXPECT_NE(sddl.find(L";;;BA)"), std::wstring::npos) << Narrow(sddl);
    EXPECT_NE(sddl.find(L";;;SY)"), std::wstring::npos) << Narrow(sddl);
    EXPECT_EQ(sddl.find(L";;;BU)"), std::wstring::npos) << Narrow(sddl);
    EXPECT_EQ(sddl.find(L";;;WD)"), std::wstring::npos) << Narrow(sddl);
}

TEST(InstallerUninstall, AllUsersInstallRegistersForTheMachineAndUninstallRemovesIt) {
    Fixture f;
    f.env.admin = true;
    const std::wstring folder = f.box.Root() + L"\\all users\\Mnemora";
    InstallRequest r;
    r.typedFolder = folder;
    r.allUsers = true;
    ASSERT_TRUE(PerformInstall(nullptr, r).ok);
    const std::wstring exe = folder + L"\\Mnemora.exe";
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, UninstallKeyBackup::kPath, L"UninstallString"), L"\"" + exe + L"\" -?uninstall");
    // Holds even on a computer where the program is installed for this user, as the Fixture
    // emptied that key first.
    EXPECT_TRUE(RegText(HKEY_CURRENT_USER, UninstallKeyBackup::kPath, L"UninstallString").empty());
    EXPECT_EQ(IniText(folder + L"\\Mnemora_Uninstall.ini", L"for_all_install"), L"1");
    EXPECT_EQ(IniText(folder + L"\\Mnemora_Uninstall.ini", L"admin_install"), L"1");

    ASSERT_TRUE(PerformUninstall(nullptr, folder));
    EXPECT_TRUE(RegText(HKEY_LOCAL_MACHINE, UninstallKeyBackup::kPath, L"UninstallString").empty());
    EXPECT_EQ(FileKind(f.env.programs + L"\\Mnemora"), 0);
    EXPECT_EQ(FileKind(folder), 0);
}
