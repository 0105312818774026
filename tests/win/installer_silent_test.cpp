// The unattended installer: options into a sandbox, nothing asked and
// nothing started, the exit codes of bad arguments, refused folders and
// elevation, and the registration Apps & Features reads.
#include <gtest/gtest.h>

#include "installer/install_files_win.h"
#include "installer/silent_install_win.h"
#include "installer/uninstall_entry_win.h"
#include "installer_test_env.h"

using namespace installer_test;
using settings_test::Narrow;

namespace {

// Runs a command line through parsing and execution and returns the exit code. The text is copied
// unit by unit into UTF-16, which loses nothing because wchar_t has 16 bits on Windows.
int Silent(const std::wstring& line) {
    const std::u16string l(line.begin(), line.end());
    return RunSilent(ParseSilentRequest(l, SilentInstallerRun(l, u"Mnemora.exe")));
}

// Returns 0xFFFFFFFF when the value is missing or is not a DWORD, so a stored 0xFFFFFFFF could not
// be told from a failure.
DWORD RegNumber(HKEY root, const wchar_t* key, const wchar_t* name) {
    DWORD v = 0, size = sizeof(v);
    if (RegGetValueW(root, key, name, RRF_RT_REG_DWORD, nullptr, &v, &size) != ERROR_SUCCESS) return 0xFFFFFFFF;
    return v;
}

// Elevation requests, recorded; answered with a set exit code.
struct ElevatorScope {
    // The callback captures this, so the object must stay where it is until its destructor takes
    // the callback out again. It reads answer at each call, which lets a test change the exit code
    // between runs.
    ElevatorScope() {
        SetSilentElevator([this](const std::wstring& exe, const std::wstring& params) {
            calls.push_back(exe + L"|" + params);
            return answer;
        });
    }
    ~ElevatorScope() { SetSilentElevator(nullptr); }
    std::vector<std::wstring> calls;
    int answer = 0;
};

}  // namespace

TEST(InstallerSilent, InstallsWithTheOptionsAsksNothingAndStartsNothing) {
    Fixture f;
    const std::wstring folder = f.box.Root() + L"\\silent dir\\Mnemora";
    // Twice: the second run replaces the first copy without a question, as an update does.
    for (int run = 0; run < 2; ++run) {
        // The folder is quoted because it contains a space.
        ASSERT_EQ(Silent(L"-?install -silent -folder:\"" + folder + L"\" -desktop -startmenu -autostart"), 0) << run;
    }
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(f.env.asked.empty()) << Narrow(f.env.asked.front());
    EXPECT_TRUE(f.launcher.records.empty());
    const std::wstring exe = folder + L"\\Mnemora.exe";
    EXPECT_EQ(settings_test::ReadBytes(exe), settings_test::ReadBytes(f.env.exe));
    EXPECT_EQ(FileKind(f.env.desktop + L"\\Mnemora.lnk"), 1);
    EXPECT_EQ(FileKind(f.env.startMenu + L"\\Mnemora.lnk"), 1);
    // Without -forall everything is registered under the current user, the Run value included.
    EXPECT_EQ(RegText(HKEY_CURRENT_USER, kRunKey, L"Mnemora"), L"\"" + exe + L"\" -bg");
    const wchar_t* key = UninstallKeyBackup::kPath;
    EXPECT_EQ(RegText(HKEY_CURRENT_USER, key, L"UninstallString"), L"\"" + exe + L"\" -?uninstall");
    EXPECT_EQ(RegText(HKEY_CURRENT_USER, key, L"QuietUninstallString"), L"\"" + exe + L"\" -?uninstall -silent");
    EXPECT_EQ(RegText(HKEY_CURRENT_USER, key, L"DisplayVersion"), L"1.06");
    EXPECT_EQ(RegNumber(HKEY_CURRENT_USER, key, L"NoModify"), 1u);
    EXPECT_EQ(RegNumber(HKEY_CURRENT_USER, key, L"NoRepair"), 1u);
    EXPECT_EQ(RegText(HKEY_CURRENT_USER, key, L"Publisher"), L"Mnemora developers");
    // The size in KB of what was installed, rounded up.
    WIN32_FILE_ATTRIBUTE_DATA a{};
    ASSERT_TRUE(GetFileAttributesExW(exe.c_str(), GetFileExInfoStandard, &a));
    // Adding 1023 before dividing rounds up: 1024 bytes give 2047 / 1024 = 1, and 1025 bytes give
    // 2048 / 1024 = 2. Only the low half of the size is used, which is enough below 4 GB.
    EXPECT_EQ(RegNumber(HKEY_CURRENT_USER, key, L"EstimatedSize"), (a.nFileSizeLow + 1023) / 1024);
}

// With no -folder the program goes under the application data folder, and the desktop shortcut and
// autostart stay off unless their options are given.
TEST(InstallerSilent, WithoutChoicesOnlyTheFolderTheDialogProposes) {
    Fixture f;
    ASSERT_EQ(Silent(L"-?install -silent"), 0);
    const std::wstring exe = f.env.appData + L"\\Mnemora\\Mnemora.exe";
    EXPECT_EQ(FileKind(exe), 1) << Narrow(exe);
    EXPECT_NE(FileKind(f.env.desktop + L"\\Mnemora.lnk"), 1);
    EXPECT_TRUE(RegText(HKEY_CURRENT_USER, kRunKey, L"Mnemora").empty());
    EXPECT_TRUE(f.launcher.records.empty());
}

TEST(InstallerSilent, BadArgumentsAndRefusedFoldersChangeNothing) {
    Fixture f;
    struct Case {
        std::wstring line;
        int code;
    };
    // Code 2 is for a line that is wrong in itself: an unknown option, a relative folder,
    // -portable together with -forall, or an install option on an uninstall. Code 1 is for a
    // well-formed request that is then refused.
    const Case cases[] = {
        {L"-?install -silent -quiet", 2},
        {L"-?install -silent -folder:relative\\Mnemora", 2},
        {L"-?install -silent -portable -forall", 2},
        {L"-?install -silent -folder:\\\\?\\C:\\x", 1},
        {L"-?uninstall -silent -desktop", 2},
        {L"-?uninstall -silent", 1},  // the running program is no installation
    };
    // All cases share one fixture, so the checks after the loop cover every line at once.
    for (const Case& c : cases) EXPECT_EQ(Silent(c.line), c.code) << Narrow(c.line);
    EXPECT_TRUE(f.env.asked.empty());
    EXPECT_TRUE(f.launcher.records.empty());
    EXPECT_TRUE(RegText(HKEY_CURRENT_USER, UninstallKeyBackup::kPath, L"UninstallString").empty());
    EXPECT_NE(FileKind(f.env.appData + L"\\Mnemora\\Mnemora.exe"), 1);
}

TEST(InstallerSilent, AllUsersAsksForElevationOnceOrFailsWithThree) {
    Fixture f;
    ElevatorScope elevator;
    f.env.admin = false;
    // With -noelevate the run ends with 3 and the elevator is not called at all.
    EXPECT_EQ(Silent(L"-?install -silent -forall -noelevate"), 3);
    EXPECT_TRUE(elevator.calls.empty());

    // The elevated process repeats the request; its exit code is the answer.
    elevator.answer = 1;
    // The answer 1 differs from both success and the 3 above, so getting it back shows that the
    // elevated process's code is passed through.
    EXPECT_EQ(Silent(L"-?install -silent -forall -folder:\"C:\\Program Files\\Mnemora\" -desktop"), 1);
    ASSERT_EQ(elevator.calls.size(), 1u);
    // The input had -forall before -folder, but here the folder comes first: the parameters are
    // rebuilt from the parsed request, not copied. The "|" is only the recorder's separator
    // between program and parameters.
    EXPECT_EQ(elevator.calls[0],
              f.env.exe + L"|-?install -silent -folder:\"C:\\Program Files\\Mnemora\" -forall -desktop");
    elevator.answer = 3;  // refused
    EXPECT_EQ(Silent(L"-?install -silent -forall"), 3);
    // The unelevated process must not register anything for the machine itself, whichever code the
    // elevator returned.
    EXPECT_TRUE(RegText(HKEY_LOCAL_MACHINE, UninstallKeyBackup::kPath, L"UninstallString").empty());
    EXPECT_TRUE(f.launcher.records.empty());
}
