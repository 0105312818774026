// Installing into sandbox folders: the copy, the record and settings files,
// the registration, the Run value, every shortcut, and what a refused or
// busy target leaves alone.
#include <gtest/gtest.h>

#include "framework/own_image_win.h"
#include "installer/install_files_win.h"
#include "installer/perform_install_win.h"
#include "installer/shortcut_win.h"
#include "installer/uninstall_entry_win.h"
#include "installer_test_env.h"

using namespace installer_test;
using settings_test::Narrow;

namespace {

InstallRequest Request(const std::wstring& folder) {
    InstallRequest r;
    r.typedFolder = folder;
    r.desktopShortcut = true;
    r.autostart = true;
    r.startMenuShortcut = true;
    return r;
}

}  // namespace

TEST(InstallerInstall, NormalInstallIntoAFolderWithASpaceAndCyrillicName) {
    Fixture f;
    // Typed with a slash and a doubled backslash, as users do.
    const std::wstring folder = f.box.Root() + L"\\inst dir\\\u041f\u0430\u043f\u043a\u0430\\Mnemora";
    const std::wstring typed = f.box.Root() + L"/inst dir\\\\\u041f\u0430\u043f\u043a\u0430/Mnemora/";
    const InstallOutcome out = PerformInstall(nullptr, Request(typed));
    ASSERT_TRUE(out.ok) << (f.env.asked.empty() ? "" : Narrow(f.env.asked.back()));
    EXPECT_TRUE(settings_test::SamePath(out.folder, folder)) << Narrow(out.folder);
    EXPECT_TRUE(f.env.asked.empty()) << Narrow(f.env.asked.front());

    const std::wstring exe = folder + L"\\Mnemora.exe";
    EXPECT_EQ(settings_test::ReadBytes(exe), settings_test::ReadBytes(f.env.exe));

    // Record and settings files are UTF-16, so the Cyrillic folder survives.
    const std::wstring record = folder + L"\\Mnemora_Uninstall.ini";
    const std::wstring settings = f.env.appData + L"\\Mnemora\\Mnemora.ini";
    for (const std::wstring& file : {record, settings}) {
        const auto bytes = settings_test::ReadBytes(file);
        ASSERT_TRUE(bytes.has_value()) << Narrow(file);
        EXPECT_EQ(bytes->substr(0, 2), "\xFF\xFE") << Narrow(file);
        EXPECT_EQ(IniText(file, L"install_dir"), folder);
        EXPECT_EQ(IniText(file, L"for_all_install"), L"0");
        EXPECT_EQ(IniText(file, L"portable_install"), L"0");
        EXPECT_EQ(IniText(file, L"admin_install"), L"0");
        EXPECT_EQ(IniText(file, L"lng"), L"1");
    }
    EXPECT_NE(IniText(settings, L"Install_Time"), L"<none>");
    EXPECT_EQ(IniText(record, L"Install_Time"), L"<none>");
    EXPECT_EQ(IniText(record, L"desktop_shortcut"), f.env.desktop + L"\\Mnemora.lnk");

    // Quoted registration and Run value.
    EXPECT_EQ(RegText(HKEY_CURRENT_USER, UninstallKeyBackup::kPath, L"UninstallString"),
              L"\"" + exe + L"\" -?uninstall");
    EXPECT_EQ(RegText(HKEY_CURRENT_USER, UninstallKeyBackup::kPath, L"DisplayName"), L"Mnemora");
    EXPECT_EQ(RegText(HKEY_CURRENT_USER, kRunKey, L"Mnemora"), L"\"" + exe + L"\" -bg");
    EXPECT_TRUE(settings_test::SamePath(InstalledFolder(false), folder));

    // Every shortcut starts the installed copy.
    for (const std::wstring& link : {f.env.desktop + L"\\Mnemora.lnk", f.env.startMenu + L"\\Mnemora.lnk",
                                     f.env.programs + L"\\Mnemora\\Mnemora.lnk", folder + L"\\Mnemora_Uninstall.lnk"})
        EXPECT_TRUE(settings_test::SamePath(LinkTarget(link), exe)) << Narrow(link) << " -> " << Narrow(LinkTarget(link)) << " kind " << FileKind(link);

    // The installed copy is started from its folder.
    ASSERT_EQ(f.launcher.records.size(), 1u);
    EXPECT_EQ(f.launcher.records[0].file, exe);
    EXPECT_EQ(f.launcher.records[0].verb, L"open");
}

TEST(InstallerInstall, PortableInstallWritesNoKeyAndNoProgramsShortcut) {
    Fixture f;
    const std::wstring folder = f.box.Root() + L"\\stick\\Mnemora";
    InstallRequest r = Request(folder);
    r.portable = true;
    r.desktopShortcut = false;
    r.startMenuShortcut = false;
    r.autostart = false;
    ASSERT_TRUE(PerformInstall(nullptr, r).ok);
    EXPECT_TRUE(RegText(HKEY_CURRENT_USER, UninstallKeyBackup::kPath, L"UninstallString").empty());
    EXPECT_TRUE(RegText(HKEY_CURRENT_USER, kRunKey, L"Mnemora").empty());
    EXPECT_EQ(FileKind(f.env.programs + L"\\Mnemora\\Mnemora.lnk"), 0);
    EXPECT_EQ(FileKind(f.env.desktop + L"\\Mnemora.lnk"), 0);
    EXPECT_EQ(IniText(folder + L"\\Mnemora.ini", L"portable_install"), L"1");
    EXPECT_EQ(FileKind(f.env.appData + L"\\Mnemora\\Mnemora.ini"), 0);
    EXPECT_EQ(FileKind(folder + L"\\Mnemora_Uninstall.lnk"), 1);
}

TEST(InstallerInstall, RefusedFoldersShowTheFolderMessageAndCreateNothing) {
    Fixture f;
    for (const std::wstring& typed : {std::wstring(L"relative\\Mnemora"), std::wstring(L"\\\\?\\C:\\x"), std::wstring()}) {
        f.env.asked.clear();
        EXPECT_FALSE(PerformInstall(nullptr, Request(typed)).ok) << Narrow(typed);
        ASSERT_EQ(f.env.asked.size(), 1u);
        EXPECT_EQ(f.env.asked[0], L"The folder can't be created in the location:\r\n" + typed);
    }
    EXPECT_TRUE(f.launcher.records.empty());
    EXPECT_TRUE(RegText(HKEY_CURRENT_USER, UninstallKeyBackup::kPath, L"UninstallString").empty());
}

TEST(InstallerInstall, ARunningCopyAtTheTargetIsReportedAndNothingChanges) {
    Fixture f;
    const std::wstring folder = f.box.Dir(L"busy\\Mnemora");
    const std::wstring exe = folder + L"\\Mnemora.exe";
    ASSERT_TRUE(settings_test::WriteBytes(exe, "old program"));
    // A running program's file can be read but not written.
    HANDLE running = CreateFileW(exe.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(running, INVALID_HANDLE_VALUE);
    f.env.answers = {IDOK};
    const InstallOutcome out = PerformInstall(nullptr, Request(folder));
    CloseHandle(running);
    EXPECT_FALSE(out.ok);
    ASSERT_EQ(f.env.asked.size(), 2u);
    EXPECT_NE(f.env.asked[0].find(L"already exists"), std::wstring::npos) << Narrow(f.env.asked[0]);
    EXPECT_EQ(f.env.asked[1], L"File access error:\r\n" + exe + L"\r\n----\r\nPlease close the program");
    EXPECT_EQ(settings_test::ReadBytes(exe), std::optional<std::string>("old program"));
    EXPECT_EQ(FileKind(folder + L"\\Mnemora_Uninstall.ini"), 0);
    EXPECT_TRUE(f.launcher.records.empty());

    // Declining the overwrite question changes nothing either.
    f.env.asked.clear();
    f.env.answers = {IDCANCEL};
    EXPECT_FALSE(PerformInstall(nullptr, Request(folder)).ok);
    EXPECT_EQ(f.env.asked.size(), 1u);
    EXPECT_EQ(settings_test::ReadBytes(exe), std::optional<std::string>("old program"));
}

// The setup file is held from the dialog's start (as RunInstaller holds it):
// while the dialog waits, another process of the user renames it and puts
// its own program under the name, or writes over it. What is installed is
// still the setup's own bytes.
TEST(InstallerInstall, SetupSwappedWhileTheDialogWaitsIsNotWhatIsInstalled) {
    Fixture f;
    const std::optional<std::string> own = settings_test::ReadBytes(f.env.exe);
    ASSERT_TRUE(own.has_value());
    const std::wstring moved = f.env.exe + L".moved";
    const std::wstring folder = f.box.Root() + L"\\swap\\Mnemora";
    bool renamed = false, written = false;
    InstallOutcome out;
    {
        const COwnImageHold hold(f.env.exe);
        renamed = MoveFileExW(f.env.exe.c_str(), moved.c_str(), 0) != FALSE;
        if (renamed) settings_test::WriteBytes(f.env.exe, "MZ planted program");
        HANDLE w = CreateFileW(f.env.exe.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
        written = w != INVALID_HANDLE_VALUE;
        if (written) CloseHandle(w);
        out = PerformInstall(nullptr, Request(folder));
    }
    DeleteFileW(moved.c_str());
    EXPECT_FALSE(renamed);
    EXPECT_FALSE(written);
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(settings_test::ReadBytes(folder + L"\\Mnemora.exe"), own);
    // Without a hold (a test's stand-in path) the file is opened at the copy, and still copied from that handle.
    const std::wstring again = f.box.Root() + L"\\again\\Mnemora";
    ASSERT_TRUE(PerformInstall(nullptr, Request(again)).ok);
    EXPECT_EQ(settings_test::ReadBytes(again + L"\\Mnemora.exe"), own);
}

TEST(InstallerFiles, InUseTestNeverCreatesAMissingFile) {
    settings_test::Sandbox box;
    const std::wstring missing = box.Root() + L"\\Mnemora.exe";
    EXPECT_TRUE(IsFileFree(missing));
    EXPECT_EQ(FileKind(missing), 0);
    EXPECT_EQ(FileKind(box.Root()), 2);
    EXPECT_EQ(FileKind(box.Root() + L"\\no\\such\\file"), 0);
}
