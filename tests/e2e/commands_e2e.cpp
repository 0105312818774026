// The menu commands of the real Mnemora.exe, driven from outside: the Info
// box, Windows tools that open real windows (and one that is not there), the
// command-shell tool, a paths command, "Start with Windows" with the start
// through the Run list, and "Run in admin mode" over many fresh starts.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <commctrl.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <iostream>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "driver.h"
#include "support.h"
#include "main_window.h"

using namespace e2e;

namespace {

// These ids are what PostCommand hands to the main window, so each must match the program's own
// menu command; a mismatch shows up as a wait that runs out, not as a compile error.
constexpr WORD kCmdInfo = 32915;
constexpr WORD kCmdTaskManager = 44954;
constexpr WORD kCmdSystemInformation = 44956;
constexpr WORD kCmdNotepad = 44933;
constexpr WORD kCmdMemoryDiagnostics = 44965;  // not part of Wine
constexpr WORD kCmdRemovalTool = 44958;
constexpr WORD kCmdExeFolder = 33205;
constexpr WORD kCmdAutostart = 1100;
constexpr WORD kCmdRunAsAdmin = 33202;
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The name is lowered before the lookup, so callers may write it in any case. Several processes
// can share a name, hence the range; with none running the set is empty.
std::set<DWORD> ProcessesNamed(const std::wstring& name) {
    std::set<DWORD> out;
    auto all = Processes();
    auto [a, b] = all.equal_range(Lower(name));
    for (auto it = a; it != b; ++it) out.insert(it->second);
    return out;
}

// A process that has already gone, or that may not be opened, is passed over silently. SYNCHRONIZE
// is needed for the wait, which gives the process up to five seconds to really end before the
// caller goes on.
void KillProcess(DWORD pid) {
    if (HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
        TerminateProcess(h, 1);
        WaitForSingleObject(h, 5000);
        CloseHandle(h);
    }
}

// Ends whatever processes of these names appeared after it was made.
class NewProcessesOf {
public:
    // Takes the snapshot of process ids that Current() subtracts. Make the object before the
    // command that starts the process; one started earlier counts as old and is neither reported
    // nor ended.
    explicit NewProcessesOf(std::vector<std::wstring> names) : names_(std::move(names)) {
        for (const auto& n : names_)
            for (DWORD pid : ProcessesNamed(n)) before_.insert(pid);
    }
    // Runs on an early return from a failed ASSERT too, so a tool opened by one test does not stay
    // for the next. The match is by name only: a process of that name started by anyone in the
    // meantime is ended as well.
    ~NewProcessesOf() {
        for (DWORD pid : Current()) KillProcess(pid);
    }
    // Looks at the running processes afresh on each call, so it can be polled while a process
    // starts or ends.
    std::set<DWORD> Current() const {
        std::set<DWORD> out;
        for (const auto& n : names_)
            for (DWORD pid : ProcessesNamed(n))
                if (!before_.count(pid)) out.insert(pid);
        return out;
    }

private:
    std::vector<std::wstring> names_;
    std::set<DWORD> before_;
};

// Filter and result in one, passed through the LPARAM of EnumWindows. With anyProcess set, pids is
// ignored; an empty titlePart accepts any title; found stays null when nothing matches.
struct VisibleWindowSearch {
    bool anyProcess;
    std::set<DWORD> pids;
    std::wstring titlePart;
    HWND found = nullptr;
};
// TRUE goes on to the next window and FALSE ends the enumeration, so the first match wins.
// EnumWindows then returns FALSE as well, which is why the callers read found and not its return
// value.
BOOL CALLBACK FindVisibleOf(HWND h, LPARAM lp) {
    auto* s = reinterpret_cast<VisibleWindowSearch*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    // A real window: shown, captioned and of some size.
    RECT rc{};
    if (!IsWindowVisible(h) || !(GetWindowLongW(h, GWL_STYLE) & WS_CAPTION) || !GetWindowRect(h, &rc) ||
        rc.right - rc.left < 50 || rc.bottom - rc.top < 50)
        return TRUE;
    if (!s->anyProcess && !s->pids.count(pid)) return TRUE;
    // Both sides are lowered, so the title is compared without regard to case. The text is fetched
    // only from windows that passed the tests above.
    if (!s->titlePart.empty() && Lower(TextOf(h, 500)).find(Lower(s->titlePart)) == std::wstring::npos) return TRUE;
    s->found = h;
    return FALSE;
}
// A visible top-level window of one of the processes.
HWND VisibleWindowOf(const std::set<DWORD>& pids) {
    VisibleWindowSearch s{false, pids, L"", nullptr};
    EnumWindows(FindVisibleOf, reinterpret_cast<LPARAM>(&s));
    return s.found;
}
// A visible top-level window of any process whose title contains titlePart.
HWND VisibleWindowTitled(const std::wstring& titlePart) {
    VisibleWindowSearch s{true, {}, titlePart, nullptr};
    EnumWindows(FindVisibleOf, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// The Run value "Mnemora" of this user, removed before and after.
class RunValueGuard {
public:
    RunValueGuard() { Remove(); }
    ~RunValueGuard() { Remove(); }
    // Deleting a value that does not exist just returns an error code, which is ignored, so this
    // can run at any time.
    static void Remove() { RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Mnemora"); }
    static std::optional<std::wstring> Read() {
        wchar_t buf[2048] = {};
        // One character of the zeroed buffer is held back, so the text stays terminated: 4096
        // bytes in all, 4094 offered. A value that is longer, or not of type REG_SZ, reads as
        // missing, just like an absent one.
        DWORD size = sizeof(buf) - sizeof(wchar_t);
        if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, L"Mnemora", RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS)
            return std::nullopt;
        return std::wstring(buf);
    }
};

BOOL CALLBACK CollectToolbar(HWND child, LPARAM lp) {
    // EnumChildWindows also visits nested children, and the dialog can hold more than one toolbar,
    // so all of them are collected and the caller picks.
    if (ClassNameOf(child) == L"ToolbarWindow32") reinterpret_cast<std::vector<HWND>*>(lp)->push_back(child);
    return TRUE;
}

// The image the caption toolbar's autostart button shows (-1 when there is none).
int AutostartImage(HWND dialog) {
    std::vector<HWND> bars;
    EnumChildWindows(dialog, CollectToolbar, reinterpret_cast<LPARAM>(&bars));
    for (HWND bar : bars) {
        // The toolbar that owns the button is the one that knows its command id; the others answer
        // -1. No answer at all is treated the same way.
        if (static_cast<int>(Send(bar, TB_COMMANDTOINDEX, kCmdAutostart, 0).value_or(-1)) < 0) continue;
        // The toolbar reads and fills the structure through a pointer in its own address space,
        // and Windows does not translate that pointer for this message. So the structure lives in
        // a block inside the other process: written with cbSize and dwMask set, filled there, then
        // read back.
        RemoteBlock block(bar, sizeof(TBBUTTONINFOW));
        if (!block.Valid()) return -1;
        TBBUTTONINFOW info{};
        info.cbSize = sizeof(info);
        info.dwMask = TBIF_IMAGE;
        block.Write(0, &info, sizeof(info));
        // Without TBIF_BYINDEX in the mask, the button is named by its command id, not by its
        // position. A negative reply means it was not found.
        if (Send(bar, TB_GETBUTTONINFOW, kCmdAutostart, reinterpret_cast<LPARAM>(block.Address())).value_or(-1) < 0)
            return -1;
        block.Read(0, &info, sizeof(info));
        return info.iImage;
    }
    return -1;
}

class CommandsE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(ExePath().empty()) << "MNEMORA_EXE is not set";
        ASSERT_FALSE(BuildDir().empty()) << "MNEMORA_BUILD is not set";
    }
    // A fresh copy (or the one given), started and shown. English texts from
    // an INI beside it, which also keeps the copy's settings out of the
    // application-data folder of the shared prefix.
    HWND Launch(const std::wstring& exe = L"", bool iniBeside = true) {
        exe_ = exe.empty() ? CopyExe(L"Mnemora.exe") : exe;
        if (exe_.empty()) return nullptr;
        const std::wstring ini = IniBeside(exe_);
        // An INI that is already there is kept, so a test that launches the same copy repeatedly
        // carries its settings from one start to the next. Pass iniBeside as false when the copy
        // must run without one.
        if (iniBeside && GetFileAttributesW(ini.c_str()) == INVALID_FILE_ATTRIBUTES &&
            !WriteFileBytes(ini, "[Program]\r\nlng=1\r\n"))
            return nullptr;
        process_ = Process::Start(exe_, L"");
        if (!process_.Valid()) return nullptr;
        // Waits for a visible dialog, so this cannot be used for a copy that starts hidden in the
        // tray; such a start would run into the timeout and be reported as a failure.
        main_ = WaitForWindow(process_.Pid(), VisibleMainDialog(), kWindowMs);
        if (!main_) ADD_FAILURE() << "no main window; windows:\n" << Describe(process_.Pid());
        return main_;
    }
    // WM_NULL does nothing in the window, so a reply shows just that its thread still handles
    // messages.
    bool Responsive() const { return Send(main_, WM_NULL, 0, 0, 3000).has_value() && process_.Running(); }

    // Declared first, so it is built before process_ and destroyed after it: the Run value is
    // cleared before a copy can start and once more at the very end.
    RunValueGuard runValue_;
    std::wstring exe_;
    Process process_;
    HWND main_ = nullptr;
};

TEST_F(CommandsE2E, InfoBoxShowsTheSloganTheDescriptionAndTheOptions) {
    ASSERT_NE(Launch(), nullptr);
    ASSERT_TRUE(PostCommand(main_, kCmdInfo));
    HWND box = WaitForWindow(process_.Pid(), AllOf({DialogClass(), TitleIs(L"Info"), Visible()}), kChangeMs);
    ASSERT_NE(box, nullptr) << Describe(process_.Pid());
    EXPECT_EQ(GetWindow(box, GW_OWNER), main_);
    const std::wstring text = MessageBoxText(box);
    // rfind with start position 0 can match only at the beginning, so this checks that the text
    // starts with the slogan; the parts below may stand anywhere.
    EXPECT_EQ(text.rfind(L"Optimize RAM and reclaim free memory!", 0), 0u) << Narrow(text);
    for (const wchar_t* part : {L"Mnemora is a small Windows tool", L"Mnemora.exe Command-Line Options:",
                                L"(Start To-Tray)", L"hide", L"(Start Hidden)", L"-ini://path-toini/xxx.ini"})
        EXPECT_NE(text.find(part), std::wstring::npos) << Narrow(part) << " in " << Narrow(text);
    EXPECT_FALSE(Screenshot(box, L"commands_info_box").empty());
    ClickButton(box, IDOK);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }, kChangeMs));
    EXPECT_TRUE(Responsive());
}

struct ToolCase {
    const char* name;
    WORD command;
    const wchar_t* image;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ToolCase. Without it, a failure would print the raw bytes of the structure.
void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }

class ToolOpensItsWindow : public CommandsE2E, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(ToolOpensItsWindow, FromTheSystemMenu) {
    ASSERT_NE(Launch(), nullptr);
    // Must stand before the command is posted, so that the tool counts as new; its destructor
    // closes the tool at the end.
    NewProcessesOf started({GetParam().image});
    ASSERT_TRUE(PostCommand(main_, GetParam().command));
    HWND window = nullptr;
    // The process appears before its window does, so both are looked up again on each poll. The
    // assignment inside the condition keeps the window that ended the wait.
    ASSERT_TRUE(WaitUntil([&] { return (window = VisibleWindowOf(started.Current())) != nullptr; }, kWindowMs))
        << Narrow(GetParam().image) << " opened no window";
    std::cout << Narrow(GetParam().image) << ": [" << Narrow(ClassNameOf(window)) << "] \"" << Narrow(TextOf(window))
              << "\"\n";
    // In front of the main window for the picture.
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Sleep(300);
    EXPECT_FALSE(Screenshot(window, std::wstring(L"commands_tool_") + GetParam().image).empty());
    EXPECT_TRUE(Responsive());
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolOpensItsWindow,
                         ::testing::Values(ToolCase{"TaskManager", kCmdTaskManager, L"taskmgr.exe"},
                                           ToolCase{"Notepad", kCmdNotepad, L"notepad.exe"},
                                           ToolCase{"SystemInformation", kCmdSystemInformation, L"msinfo32.exe"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandsE2E, AToolThatIsNotThereLeavesTheProgramResponsiveAndSilent) {
    ASSERT_NE(Launch(), nullptr);
    ASSERT_TRUE(PostCommand(main_, kCmdMemoryDiagnostics));
    EXPECT_TRUE(HoldsFor([&] { return Responsive(); }, 2000, 250));
    // No error box, no other window of ours.
    EXPECT_EQ(FindWindowOf(process_.Pid(), AllOf({DialogClass(), Visible(), [&](HWND h) { return h != main_; }})),
              nullptr)
        << Describe(process_.Pid());
}

TEST_F(CommandsE2E, TheCommandShellToolLeavesNoInterpreterRunning) {
    ASSERT_NE(Launch(), nullptr);
    NewProcessesOf shells({L"cmd.exe", L"conhost.exe"});
    ASSERT_TRUE(PostCommand(main_, kCmdRemovalTool));
    bool seen = false;
    // Watch for the interpreter to come and go; the tool itself is not part of Wine.
    const bool gone = WaitUntil(
        [&] {
            // Counts every cmd.exe on the system, not just those new to shells, so the test needs
            // a session in which no other one is running.
            const bool now = !ProcessesNamed(L"cmd.exe").empty();
            seen = seen || now;
            // True only after a sighting followed by an absence. Polls of none, running, running,
            // none end the wait at the fourth; none at the first poll does not, as the interpreter
            // may not have started yet.
            return seen && !now;
        },
        kChangeMs, 20);
    std::cout << "command interpreter " << (seen ? "started and ended" : "was not seen") << "\n";
    // An interpreter that started and ended between two polls is never seen, and the wait then
    // runs its full time. That is not counted as a failure; the check below still catches one that
    // turns up late.
    if (seen) EXPECT_TRUE(gone) << "cmd.exe is still running";
    EXPECT_TRUE(HoldsFor([&] { return ProcessesNamed(L"cmd.exe").empty(); }, 1500));
    EXPECT_TRUE(Responsive());
}

TEST_F(CommandsE2E, ThePathsCommandOpensAnExplorerWindowOfTheProgramFolder) {
    ASSERT_NE(Launch(), nullptr);
    const std::wstring folder = exe_.substr(0, exe_.rfind(L'\\'));
    // For C:\work\run1\Mnemora.exe the folder is C:\work\run1 and the leaf run1. Searching for the
    // leaf works whether the window's title shows the whole path or just the last name.
    const std::wstring leaf = folder.substr(folder.rfind(L'\\') + 1);
    NewProcessesOf explorers({L"explorer.exe", L"winefile.exe"});
    ASSERT_TRUE(PostCommand(main_, kCmdExeFolder));
    HWND window = nullptr;
    // Searched by title over all processes, because a file manager that was already running may
    // open the window; explorers would not list it.
    ASSERT_TRUE(WaitUntil([&] { return (window = VisibleWindowTitled(leaf)) != nullptr; }, kWindowMs))
        << "no window titled with " << Narrow(folder);
    EXPECT_NE(Lower(TextOf(window)).find(Lower(leaf)), std::wstring::npos);
    EXPECT_FALSE(Screenshot(window, L"commands_paths_explorer").empty());
    // Closes the window even when it belongs to an older process, which the destructor of
    // explorers leaves alone.
    Post(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(Responsive());
}

// The main window of a process started by someone else (the Run list).
HWND MainWindowOfAnyOther(const std::set<DWORD>& pids) {
    // MainDialog, not VisibleMainDialog: a copy started in the tray has a main window that is
    // hidden.
    for (DWORD pid : pids)
        if (HWND h = FindWindowOf(pid, MainDialog())) return h;
    return nullptr;
}

TEST_F(CommandsE2E, StartWithWindowsRegistersTheCopyAndTheRunListStartsItInTheTray) {
    // The spaces in the folder name matter: the Run value must have the path in quotes for the
    // copy to be found.
    const std::wstring dir = FreshWorkDir(L"start with windows");
    ASSERT_FALSE(dir.empty());
    const std::wstring exe = dir + L"\\Mnemora.exe";
    ASSERT_TRUE(CopyFileW(ExePath().c_str(), exe.c_str(), FALSE));
    ASSERT_NE(Launch(exe), nullptr);
    ASSERT_FALSE(RunValueGuard::Read().has_value());
    // Image 4 is expected while there is no Run value and image 6 once it exists.
    EXPECT_EQ(AutostartImage(main_), 4);

    ASSERT_TRUE(PostCommand(main_, kCmdAutostart));
    ASSERT_TRUE(WaitUntil([] { return RunValueGuard::Read().has_value(); }, kChangeMs)) << "no Run value";
    EXPECT_EQ(*RunValueGuard::Read(), L"\"" + exe + L"\" -bg");
    EXPECT_EQ(AutostartImage(main_), 6);
    // The first copy has to be gone before the snapshot below, so that the only new Mnemora.exe is
    // the one from the Run list.
    Post(main_, WM_SYSCOMMAND, kSysCmdExit, 0);
    ASSERT_TRUE(process_.WaitExit(kExitMs).has_value());

    // The system's start-up pass over the Run list.
    NewProcessesOf started({L"Mnemora.exe"});
    // wineboot plays the part of a logon by working through the Run entries, so this test depends
    // on Wine.
    Process boot = Process::Start(L"C:\\windows\\system32\\wineboot.exe", L"");
    ASSERT_TRUE(boot.Valid());
    HWND hidden = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (hidden = MainWindowOfAnyOther(started.Current())) != nullptr; }, kWindowMs))
        << "the Run list did not start the copy";
    // In the notification area: the window exists, hidden, with its tray icon.
    EXPECT_TRUE(HoldsFor([&] { return !IsWindowVisible(hidden); }, 2000));
    // NIM_MODIFY succeeds only for an icon that already exists under this window and id, so it
    // probes without creating one. It does set the callback message, which therefore has to be the
    // one the program uses, or the icon's clicks would no longer reach it.
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof(nid);
    nid.hWnd = hidden;
    nid.uID = 100;
    nid.uFlags = NIF_MESSAGE;
    nid.uCallbackMessage = WM_APP + 100;
    EXPECT_TRUE(WaitUntil([&] { return Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE; }, kChangeMs))
        << "no tray icon";

    // Switched off again from the started copy.
    ASSERT_TRUE(Post(hidden, WM_COMMAND, kCmdAutostart, 0));
    EXPECT_TRUE(WaitUntil([] { return !RunValueGuard::Read().has_value(); }, kChangeMs)) << "the value stayed";
    Post(hidden, WM_SYSCOMMAND, kSysCmdExit, 0);
    boot.WaitExit(kExitMs);
}

TEST_F(CommandsE2E, ACopyInTheTemporaryFolderLeavesTheInstalledAutostartAlone) {
    AppDataIniGuard ini;  // a copy there keeps its settings in the application-data folder
    const std::wstring installed = L"\"C:\\Program Files\\Mnemora\\Mnemora.exe\" -bg";
    // Planted after the fixture's guard has cleared the value and before the copy starts. The size
    // is in bytes and includes the terminator: 42 characters give 43 * 2 = 86.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Mnemora", REG_SZ, installed.c_str(),
                              static_cast<DWORD>((installed.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps the folders of test runs going on at the same time apart.
    const std::wstring dir = std::wstring(temp) + L"Mnemora-e2e-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(dir.c_str(), nullptr);
    const std::wstring exe = dir + L"\\Mnemora.exe";
    ASSERT_TRUE(CopyFileW(ExePath().c_str(), exe.c_str(), FALSE));
    {
        ASSERT_NE(Launch(exe, false), nullptr);
        // The button follows the existence of the value, not the path in it: the image is 6
        // although the value names another executable.
        EXPECT_EQ(AutostartImage(main_), 6) << "the value exists";
        EXPECT_EQ(RunValueGuard::Read().value_or(L"<none>"), installed);
        // The copy must have ended before the clean-up below, as Windows does not delete the file
        // of a running executable.
        process_.Kill();
    }
    DeleteFileW(exe.c_str());
    RemoveDirectoryW(dir.c_str());
}

TEST_F(CommandsE2E, RunInAdminModeAlwaysLeavesExactlyOneInstance) {
    const std::wstring exe = CopyExe(L"Mnemora.exe");
    ASSERT_FALSE(exe.empty());
    for (int round = 1; round <= 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // A new snapshot for each round, taken before the launch, so Current() covers both the
        // first instance and the one that replaces it.
        NewProcessesOf instances({L"Mnemora.exe"});
        ASSERT_NE(Launch(exe), nullptr);
        ASSERT_TRUE(PostCommand(main_, kCmdRunAsAdmin));
        // Waiting for the old instance first matters: it is in Current() too, and its window could
        // otherwise be taken for the restarted one.
        ASSERT_TRUE(process_.WaitExit(kExitMs).has_value()) << "the old instance did not close";
        HWND restarted = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (restarted = MainWindowOfAnyOther(instances.Current())) != nullptr; },
                              kWindowMs))
            << "nothing runs after the elevated restart";
        // Holding the count for a while catches a second instance that appears late, which a
        // single look would miss.
        EXPECT_TRUE(HoldsFor([&] { return instances.Current().size() == 1; }, 1500))
            << instances.Current().size() << " instances";
        Post(restarted, WM_SYSCOMMAND, kSysCmdExit, 0);
        EXPECT_TRUE(WaitUntil([&] { return instances.Current().empty(); }, kExitMs));
    }
}

}  // namespace
