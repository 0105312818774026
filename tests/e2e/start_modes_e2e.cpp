// Start modes of the real exe and their exit codes, the first start on a
// German system, and the "-ini" value as a user types it.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include "driver.h"
#include "support.h"
#include "main_window.h"

using namespace e2e;

namespace {

class StartModes : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(ExePath().empty()) << "MNEMORA_EXE is not set";
        ASSERT_FALSE(BuildDir().empty()) << "MNEMORA_BUILD is not set";
    }
    // Waits for the visible message box with this caption, confirms it and
    // returns the exit code (nullopt when something else happened).
    std::optional<DWORD> ConfirmBoxAndWait(Process& p, const std::wstring& caption) {
        HWND box = WaitForWindow(p.Pid(), AllOf({DialogClass(), TitleIs(caption), Visible()}), kWindowMs);
        if (!box) {
            ADD_FAILURE() << "no box \"" << Narrow(caption) << "\"; windows:\n" << Describe(p.Pid());
            return std::nullopt;
        }
        EXPECT_EQ(FindWindowOf(p.Pid(), MainDialog()), nullptr) << Describe(p.Pid());
        if (!ClickButton(box, IDOK)) return std::nullopt;
        return p.WaitExit(kExitMs);
    }
};

TEST_F(StartModes, AutoupdateServiceEndsWithOne) {
    const std::wstring exe = CopyExe(L"Mnemora.exe");
    ASSERT_FALSE(exe.empty());
    Process p = Process::Start(exe, L"AutoupdateService_2020");
    ASSERT_TRUE(p.Valid());
    auto code = ConfirmBoxAndWait(p, L"Mnemora Autoupdate Service");
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 1u);
}

// Without "Path" and "Version" the hand-over says both are bad (two error
// boxes), replaces nothing and ends with 0.
TEST_F(StartModes, DownloadedUpdateCopyRunsTheHandOverAndEndsWithZero) {
    const std::wstring exe = CopyExe(L"Mnemora_autoupdate_1.07.exe");
    ASSERT_FALSE(exe.empty());
    Process p = Process::Start(exe, L"");
    ASSERT_TRUE(p.Valid());
    for (const wchar_t* text : {L"Bad-Autoupdate-1", L"Bad-Autoupdate-2"}) {
        HWND box = WaitForWindow(p.Pid(), AllOf({DialogClass(), TitleIs(L"Error"), Visible()}), kWindowMs);
        ASSERT_NE(box, nullptr) << Describe(p.Pid());
        EXPECT_EQ(Narrow(MessageBoxText(box)), Narrow(text));
        EXPECT_EQ(FindWindowOf(p.Pid(), MainDialog()), nullptr) << Describe(p.Pid());
        ASSERT_TRUE(ClickButton(box, IDOK));
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }, kChangeMs));
    }
    auto code = p.WaitExit(kExitMs);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);
}

TEST_F(StartModes, MiniBrowserStartsWhileAnInstanceRuns) {
    const std::wstring exe = CopyExe(L"Mnemora.exe");
    ASSERT_FALSE(exe.empty());
    Process first = Process::Start(exe, L"");
    ASSERT_TRUE(first.Valid());
    HWND main = WaitForWindow(first.Pid(), VisibleMainDialog(), kWindowMs);
    ASSERT_NE(main, nullptr) << Describe(first.Pid());

    Process browser = Process::Start(exe, L"MINI_BROWSER");
    ASSERT_TRUE(browser.Valid());
    auto code = ConfirmBoxAndWait(browser, L"Mnemora Mini Browser");
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);
    EXPECT_TRUE(first.Running());
}

// A program of this prefix found by the full path of its executable.
DWORD FindProcessOf(const std::wstring& exe) {
    DWORD found = 0;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snap, &entry); more && !found; more = Process32NextW(snap, &entry)) {
        HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (!h) continue;
        wchar_t path[MAX_PATH] = {};
        DWORD n = MAX_PATH;
        if (QueryFullProcessImageNameW(h, 0, path, &n) && lstrcmpiW(path, exe.c_str()) == 0) found = entry.th32ProcessID;
        CloseHandle(h);
    }
    CloseHandle(snap);
    return found;
}

// Ends a process the test did not start itself, whatever the outcome: asked
// to exit first, so its tray icon goes with it (icons of killed programs
// left in the notification area upset the desktop of later tests).
struct EndsProcess {
    DWORD pid = 0;
    ~EndsProcess() {
        HANDLE h = pid ? OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid) : nullptr;
        if (!h) return;
        if (HWND main = FindWindowOf(pid, MainDialog())) Post(main, WM_SYSCOMMAND, kSysCmdExit, 0);
        if (WaitForSingleObject(h, kExitMs) != WAIT_OBJECT_0) {
            TerminateProcess(h, 0);
            WaitForSingleObject(h, 5000);
        }
        CloseHandle(h);
    }
};

// No "lng" yet and a German user locale: the window comes up in German.
// Wine takes the user locale from the Unix locale, so the exe is started
// through env(1) and wine with a German locale of the test run's own.
TEST_F(StartModes, FirstStartOnAGermanSystemIsInGerman) {
    const std::wstring locales = Env(L"MNEMORA_E2E_LOCPATH");
    const std::wstring wine = Env(L"MNEMORA_E2E_WINE");
    const std::wstring env = Env(L"MNEMORA_E2E_ENV");
    if (locales.empty() || wine.empty() || env.empty())
        GTEST_SKIP() << "no German locale could be made (see scripts/e2e-run.sh)";
    const std::wstring exe = CopyExe(L"Mnemora.exe");
    ASSERT_FALSE(exe.empty());
    // An empty settings file beside the exe keeps the test away from the
    // application-data file and holds no language yet.
    const std::wstring ini = IniBeside(exe);
    ASSERT_TRUE(WriteFileBytes(ini, std::string("\xFF\xFE", 2)));

    // A Unix program: started by command line alone, as the shell would.
    std::wstring cmd = L"\"" + UnixToWinePath(env) + L"\" LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 LOCPATH=" + locales +
                       L" " + wine + L" \"" + exe + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        << "could not start " << Narrow(cmd);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EndsProcess program;
    ASSERT_TRUE(WaitUntil([&] { return (program.pid = FindProcessOf(exe)) != 0; }, kWindowMs)) << "the program did not start";
    HWND main = WaitForWindow(program.pid, VisibleMainDialog(), kWindowMs);
    ASSERT_NE(main, nullptr) << Describe(program.pid);
    EXPECT_EQ(Narrow(ControlText(main, kStart)), "Optimierung starten");
    EXPECT_EQ(Narrow(ControlText(main, kLog)), "Bereit! ... bitte auf Start klicken");
    Screenshot(main, L"main_window_german_first_start");
}

// A relative "-ini" path means the file in the folder the program was
// started from, never one in the Windows folder (where the profile functions
// put a bare file name).
TEST_F(StartModes, RelativeIniPathIsTheFileInTheStartFolder) {
    const std::wstring exe = CopyExe(L"Mnemora.exe");
    ASSERT_FALSE(exe.empty());
    const std::wstring folder = exe.substr(0, exe.find_last_of(L'\\'));
    CreateDirectoryW((folder + L"\\conf").c_str(), nullptr);
    const std::string probe("T\0e\0s\0t\0I\0n\0i\0", 14);
    for (const wchar_t* relative : {L"mine.ini", L"conf\\other.ini"}) {
        SCOPED_TRACE(Narrow(relative));
        Process p = Process::Start(exe, std::wstring(L"-ini:") + relative);
        ASSERT_TRUE(p.Valid());
        HWND main = WaitForWindow(p.Pid(), VisibleMainDialog(), kWindowMs);
        ASSERT_NE(main, nullptr) << Describe(p.Pid());
        auto bytes = ReadFileBytes(folder + L"\\" + relative);
        ASSERT_TRUE(bytes.has_value()) << "the settings file is not in the start folder";
        EXPECT_EQ(bytes->compare(0, 2, "\xFF\xFE"), 0);
        EXPECT_NE(bytes->find(probe), std::string::npos) << "the program wrote its settings elsewhere";
        p.Kill();
    }
}

}  // namespace
