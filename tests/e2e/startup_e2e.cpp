// Start-up behaviour of the real Mnemora.exe, driven from outside: the
// language archive check, the mode chosen by file name and options, the
// single-instance rule, start-to-tray options and the ways the program ends.
#include <gtest/gtest.h>

#include "driver.h"
#include "main_window.h"

using namespace e2e;

namespace {

// Starts copies of the program and judges them from outside, by their windows, the texts in these
// and their exit codes. StartupE2E checks the environment, and the parameterized classes built on
// it each take a small case struct, a PrintTo for failure messages and a generator for test names.
// Tests that begin with a visible main window get it from StartShown; the others start the process
// themselves and wait for the window they expect. Windows are tied to a process by its id, which
// keeps two instances apart, and changes in another process are awaited by polling with a time
// limit.
const std::string kStartMarker = "\n<!- ------SDSGDGSDHREETETBCNMJUKR----------\n";
// Shares its letters with the start marker but differs in the characters around them, so a search
// for one never finds the other.
const std::string kEndMarker = "\n-------SDSGDGSDHREETETBCNMJUKR-------- -->\n";

// How long a window that must stay hidden is watched.
constexpr DWORD kStayHiddenMs = 3000;



// Takes a visible window of whatever kind, so an unexpected message box counts as well as the main
// window.
bool HasVisibleWindow(DWORD pid) { return FindWindowOf(pid, Visible()) != nullptr; }


// The finished main window creates its toolbars at run time; the start-up
// stand-in dialog has none.
BOOL CALLBACK FindToolbar(HWND child, LPARAM lp) {
    // TRUE goes on to the next child, FALSE ends the search at the first toolbar.
    if (ClassNameOf(child) != L"ToolbarWindow32") return TRUE;
    *reinterpret_cast<bool*>(lp) = true;
    return FALSE;
}
// The flag travels to the callback through the LPARAM and stays false when the dialog has no
// children.
bool HasFrameworkBars(HWND dialog) {
    bool found = false;
    EnumChildWindows(dialog, FindToolbar, reinterpret_cast<LPARAM>(&found));
    return found;
}

class StartupE2E : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running. The file check comes last, so that a
    // wrong path is reported as such and not as a program that would not start.
    void SetUp() override {
        ASSERT_FALSE(ExePath().empty()) << "MNEMORA_EXE is not set";
        ASSERT_FALSE(BuildDir().empty()) << "MNEMORA_BUILD is not set";
        ASSERT_NE(GetFileAttributesW(ExePath().c_str()), INVALID_FILE_ATTRIBUTES)
            << "no exe at " << Narrow(ExePath());
    }

    // Starts a copy and waits for its visible main window.
    HWND StartShown(Process& p, const std::wstring& exe, const std::wstring& args = L"") {
        // The process goes to the caller's object before anything is checked, so the caller still
        // holds it when null comes back.
        p = Process::Start(exe, args);
        if (!p.Valid()) {
            // ASSERT macros need a function returning void, so the failure is recorded and null
            // returned. Callers have to test the handle before using it.
            ADD_FAILURE() << "could not start " << Narrow(exe);
            return nullptr;
        }
        HWND main = WaitForWindow(p.Pid(), VisibleMainDialog(), kWindowMs);
        if (!main) ADD_FAILURE() << "no visible main window; windows:\n" << Describe(p.Pid());
        return main;
    }
};

// --- Language archive ------------------------------------------------------

struct MarkerCase {
    // Becomes part of the test name and of the screenshot's file name, so it must suit both.
    const char* name;
    // Points at one of the constants above, which live as long as the program.
    const std::string* marker;
};
// Found by GoogleTest because it stands in the namespace of the type; without it a failure would
// show the raw bytes of the case.
void PrintTo(const MarkerCase& c, std::ostream* os) { *os << c.name << " marker"; }

class DamagedArchive : public StartupE2E, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(DamagedArchive, ShowsLoadErrorAndExitsZeroAfterOk) {
    std::wstring exe = CopyExe(L"Mnemora.exe");
    ASSERT_FALSE(exe.empty());
    const std::string& marker = *GetParam().marker;
    // A second copy of the marker would survive the patch of the first one, and the test would
    // then prove nothing.
    ASSERT_EQ(CountInFile(exe, marker), 1) << "the built exe must carry the marker exactly once";
    // Break one byte in the middle of the marker's letters.
    ASSERT_TRUE(PatchFirstOccurrence(exe, marker, 20, 'x'));
    // Shows that the patch took effect. Counted from 0, character 20 is the R in the start marker
    // and the T in the end marker, so writing an x changes either.
    ASSERT_EQ(CountInFile(exe, marker), 0);

    Process p = Process::Start(exe, L"");
    ASSERT_TRUE(p.Valid());
    HWND box = WaitForWindow(p.Pid(), AllOf({DialogClass(), TitleIs(L"Error!"), Visible()}),
                             kWindowMs);
    ASSERT_NE(box, nullptr) << "no error box; windows:\n" << Describe(p.Pid());
    EXPECT_EQ(Narrow(MessageBoxText(box)), "Error! Loading language file string archive");
    // Nothing else is loaded: no main dialog behind the box.
    EXPECT_EQ(FindWindowOf(p.Pid(), MainDialog()), nullptr) << Describe(p.Pid());
    Screenshot(box, L"archive_error_" + Widen(GetParam().name));

    // Checked before the click, so that an exit without waiting for OK is not mistaken for the
    // right end.
    EXPECT_TRUE(p.Running()) << "the box must wait for the user";
    ASSERT_TRUE(ClickButton(box, IDOK));
    auto code = p.WaitExit(kExitMs);
    ASSERT_TRUE(code.has_value()) << "still running after OK";
    EXPECT_EQ(*code, 0u);
}

INSTANTIATE_TEST_SUITE_P(Markers, DamagedArchive,
                         ::testing::Values(MarkerCase{"start", &kStartMarker},
                                           MarkerCase{"end", &kEndMarker}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Installer modes -------------------------------------------------------

struct ModeCase {
    const wchar_t* fileName;
    const wchar_t* args;
    bool uninstaller;  // first stage: no window of its own, the copy it starts shows the dialog
};
void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << Narrow(c.fileName) << " \"" << Narrow(c.args) << "\"";
}

// Carries the wanted title start into the window enumeration and the match back out of it.
struct FindTitled {
    const wchar_t* prefix;
    HWND found;
};
BOOL CALLBACK FindTitledProc(HWND h, LPARAM lp) {
    auto* f = reinterpret_cast<FindTitled*>(lp);
    // Hidden windows and titles that merely contain the text further on are passed over; rfind
    // from position 0 matches at the beginning alone.
    if (!IsWindowVisible(h) || TextOf(h).rfind(f->prefix, 0) != 0) return TRUE;
    f->found = h;
    return FALSE;
}

class InstallerMode : public StartupE2E, public ::testing::WithParamInterface<ModeCase> {};

// Takes one of two paths. An installer shows its dialog in the started process itself; an
// uninstaller's first process ends, and the dialog has to be found in the copy it started.
TEST_P(InstallerMode, ShowsItsDialogInsteadOfTheMainWindowAndExitsZero) {
    const ModeCase& c = GetParam();
    std::wstring exe = CopyExe(c.fileName);
    ASSERT_FALSE(exe.empty());
    Process p = Process::Start(exe, c.args);
    ASSERT_TRUE(p.Valid());

    if (!c.uninstaller) {
        HWND dlg = WaitForWindow(p.Pid(), AllOf({DialogClass(), TitleStartsWith(L"Micro Install"), Visible()}),
                                 kWindowMs);
        ASSERT_NE(dlg, nullptr) << "expected the installer; windows:\n" << Describe(p.Pid());
        // Only the portable installer starts with its box checked.
        constexpr int kPortableBox = 1046;
        // Looks at the file name, not the arguments: Mnemora_portable_install.exe expects a
        // checked box, while Mnemora_Setup.exe with "-?portable_install" expects an unchecked one.
        const bool portableName = std::wstring(c.fileName).find(L"portable") != std::wstring::npos;
        EXPECT_EQ(Send(GetDlgItem(dlg, kPortableBox), BM_GETCHECK, 0, 0).value_or(-1) == BST_CHECKED, portableName);
        // The mode replaces the normal path: no main dialog is created.
        EXPECT_EQ(FindWindowOf(p.Pid(), MainDialog()), nullptr) << Describe(p.Pid());
        ASSERT_TRUE(ClickButton(dlg, IDCANCEL));
        auto code = p.WaitExit(kExitMs);
        ASSERT_TRUE(code.has_value()) << "still running after Cancel; windows:\n" << Describe(p.Pid());
        EXPECT_EQ(*code, 0u);
        return;
    }
    // The first stage ends at once; its copy shows the uninstaller (and is
    // still inside this process's job, so the test ends it whatever happens).
    auto code = p.WaitExit(kExitMs);
    ASSERT_TRUE(code.has_value()) << Describe(p.Pid());
    EXPECT_EQ(*code, 0u);
    FindTitled f{L"Davov Aruzaruru", nullptr};
    // The copy's process id is not known yet, so the top-level windows of the whole desktop are
    // searched by title.
    WaitUntil([&] {
        EnumWindows(FindTitledProc, reinterpret_cast<LPARAM>(&f));
        return f.found != nullptr;
    }, kWindowMs, 100);
    ASSERT_NE(f.found, nullptr) << "no uninstaller dialog";
    DWORD pid = 0;
    GetWindowThreadProcessId(f.found, &pid);
    // The dialog must belong to the copy, not to the process that has just ended.
    EXPECT_NE(pid, p.Pid());
    // Opened while the dialog is still up: the handle stays good for waiting after the copy has
    // ended. SYNCHRONIZE allows the wait, the query right the path lookup.
    HANDLE copy = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    ASSERT_NE(copy, nullptr);
    wchar_t image[MAX_PATH * 2] = {};
    DWORD n = MAX_PATH * 2;
    // The path is needed after the copy is gone, so it is read before Cancel. n goes in as the
    // buffer size in characters.
    ASSERT_TRUE(QueryFullProcessImageNameW(copy, 0, image, &n));
    ASSERT_TRUE(ClickButton(f.found, IDCANCEL));
    EXPECT_EQ(WaitForSingleObject(copy, kExitMs), WAIT_OBJECT_0);
    CloseHandle(copy);
    // A cancelled uninstall removes its copy too (before the test's job ends the script).
    EXPECT_TRUE(WaitUntil([&] { return GetFileAttributesW(image) == INVALID_FILE_ATTRIBUTES; }, kExitMs, 100))
        << Narrow(image);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, InstallerMode,
    ::testing::Values(
        ModeCase{L"Mnemora_Setup.exe", L"", false},
        // "uninstall" is checked before "inst".
        ModeCase{L"Uninstall.exe", L"", true},
        ModeCase{L"Mnemora_portable_install.exe", L"", false},
        // Install wins over uninstall.
        ModeCase{L"Mnemora.exe", L"-?install -?uninstall", false},
        ModeCase{L"Mnemora.exe", L"-?UNINSTALL", true},
        // An installer-like name wins over the portable option.
        ModeCase{L"Mnemora_Setup.exe", L"-?portable_install", false}),
    [](const auto& info) {
        // Test names may not hold dots, dashes or question marks, so letters and digits alone are
        // kept. "Mnemora.exe" with "-?UNINSTALL" becomes "MnemoraexeUNINSTALL". Names must stay
        // different from each other, or GoogleTest rejects them.
        std::string name = Narrow(info.param.fileName) + "_" + Narrow(info.param.args);
        std::string out;
        for (char ch : name)
            if (isalnum(static_cast<unsigned char>(ch))) out += ch;
        return out;
    });

// --- Visibility at start ---------------------------------------------------

struct ShowCase {
    const wchar_t* args;
    bool shown;
    // Name of the picture for the shown cases; the hidden ones take none and leave it empty.
    const char* shot;
};
void PrintTo(const ShowCase& c, std::ostream* os) { *os << "\"" << Narrow(c.args) << "\""; }

class StartVisibility : public StartupE2E, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(StartVisibility, MainWindowShownUnlessStartedToTray) {
    const ShowCase& c = GetParam();
    std::wstring exe = CopyExe(L"Mnemora.exe");
    ASSERT_FALSE(exe.empty());
    Process p = Process::Start(exe, c.args);
    ASSERT_TRUE(p.Valid());

    // The main dialog is created in every case, hidden at first.
    HWND main = WaitForWindow(p.Pid(), MainDialog(), kWindowMs);
    ASSERT_NE(main, nullptr) << "no main dialog; windows:\n" << Describe(p.Pid());

    if (c.shown) {
        EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(main) != FALSE; }, kWindowMs))
            << Describe(p.Pid());
        const std::wstring shot = Widen(c.shot);
        // The returned path is compared in full, so a picture that failed or landed elsewhere
        // fails the test too.
        EXPECT_EQ(Screenshot(main, shot), BuildDir() + L"\\e2e-shots\\" + shot + L".bmp");
    } else {
        // Being hidden at one moment proves little, since the dialog starts hidden in the shown
        // cases as well. It has to stay so for the whole 3 seconds.
        EXPECT_TRUE(HoldsFor([&] { return !HasVisibleWindow(p.Pid()); }, kStayHiddenMs))
            << "a window became visible:\n" << Describe(p.Pid());
    }
    EXPECT_TRUE(p.Running()) << "the program must keep running";
}

INSTANTIATE_TEST_SUITE_P(
    Options, StartVisibility,
    ::testing::Values(ShowCase{L"", true, "main_window"},
                      ShowCase{L"hide", true, "main_window_hide"},
                      ShowCase{L"-bg", false, ""},
                      ShowCase{L"-BG", false, ""},
                      ShowCase{L"hide -bg", false, ""},
                      // A flag also counts with a value attached.
                      ShowCase{L"-bg:1", false, ""}),
    [](const auto& info) {
        // Gives "shown_plain" for no arguments, "hidden_bg" for "-bg" and "hidden_bg1" for
        // "-bg:1". "-BG" keeps its capitals and so gets a name of its own.
        std::string out = info.param.shown ? "shown_" : "hidden_";
        if (!*info.param.args) out += "plain";
        for (char ch : Narrow(info.param.args))
            if (isalnum(static_cast<unsigned char>(ch))) out += ch;
        return out;
    });

// --- Single instance -------------------------------------------------------

struct SecondCase {
    const char* name;
    const wchar_t* args;
};
void PrintTo(const SecondCase& c, std::ostream* os) { *os << "\"" << Narrow(c.args) << "\""; }

class SecondStart : public StartupE2E, public ::testing::WithParamInterface<SecondCase> {};

// The first window is hidden before the second start, so its return can only be noticed as a
// change from hidden to visible.
TEST_P(SecondStart, EndsWithoutWindowAndBringsBackTheHiddenFirst) {
    std::wstring exe = CopyExe(L"Mnemora.exe");
    ASSERT_FALSE(exe.empty());
    Process first;
    HWND main = StartShown(first, exe);
    ASSERT_NE(main, nullptr);
    ShowWindow(main, SW_HIDE);
    // The window belongs to another process, so the test makes sure it is hidden before going on;
    // otherwise the last check could pass without the second start having done anything.
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(main) == FALSE; }, 5000));

    Process second = Process::Start(exe, GetParam().args);
    ASSERT_TRUE(second.Valid());
    // Once set it stays set, so a window seen for a moment still counts after it has closed.
    bool secondShowedWindow = false;
    std::optional<DWORD> code;
    // Each round looks for a window first and then asks for the exit code without waiting. The
    // outcome is left in code, so the return value is not needed.
    WaitUntil(
        [&] {
            if (HasVisibleWindow(second.Pid())) secondShowedWindow = true;
            code = second.WaitExit(0);
            return code.has_value();
        },
        kExitMs + 10000);
    ASSERT_TRUE(code.has_value()) << "second start did not end; windows:\n"
                                  << Describe(second.Pid());
    EXPECT_EQ(*code, 0u);
    EXPECT_FALSE(secondShowedWindow);

    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(main) != FALSE; }, 10000))
        << "the first instance stayed hidden";
    EXPECT_TRUE(first.Running());
}

INSTANTIATE_TEST_SUITE_P(Args, SecondStart,
                         ::testing::Values(SecondCase{"plain", L""},
                                           // Only the exact marker bypasses the check.
                                           SecondCase{"lowercase_restart_marker",
                                                      L"restart_loomwise_2018"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The exact capitals matter: the same marker in lower case is one of the SecondStart cases and
// ends without a window.
TEST_F(StartupE2E, RestartMarkerStartsASecondMainWindowBesideTheFirst) {
    std::wstring exe = CopyExe(L"Mnemora.exe");
    ASSERT_FALSE(exe.empty());
    Process first;
    HWND firstMain = StartShown(first, exe);
    ASSERT_NE(firstMain, nullptr);

    Process second;
    HWND secondMain = StartShown(second, exe, L"RESTART_LOOMWISE_2018");
    ASSERT_NE(secondMain, nullptr);
    // StartShown searches by process id, so this is the second program's own window and not the
    // first one found again.
    EXPECT_NE(secondMain, firstMain);
    EXPECT_TRUE(first.Running());
    EXPECT_TRUE(second.Running());
}

// --- Ending ----------------------------------------------------------------

TEST_F(StartupE2E, EndAllActivationQuitsWithZero) {
    std::wstring exe = CopyExe(L"Mnemora.exe");
    ASSERT_FALSE(exe.empty());
    Process p;
    HWND main = StartShown(p, exe);
    ASSERT_NE(main, nullptr);

    // Windows gives the same number to every program that registers this text, which is how the
    // test and the program agree on the message. Zero would mean that registering failed.
    const UINT msg = RegisterWindowMessageW(L"Mnemora");
    ASSERT_NE(msg, 0u);
    // With the message number in both parameters it asks the program to end, and the answer is 1.
    // With zeros, as in the next test, the answer is the number itself and the program stays.
    auto answer = Send(main, msg, msg, msg);
    ASSERT_TRUE(answer.has_value()) << "the window did not answer";
    EXPECT_EQ(*answer, 1);
    auto code = p.WaitExit(kExitMs);
    ASSERT_TRUE(code.has_value()) << "still running; windows:\n" << Describe(p.Pid());
    EXPECT_EQ(*code, 0u);
}

TEST_F(StartupE2E, PlainActivationAnswersWithTheMessageAndKeepsRunning) {
    std::wstring exe = CopyExe(L"Mnemora.exe");
    ASSERT_FALSE(exe.empty());
    Process p;
    HWND main = StartShown(p, exe);
    ASSERT_NE(main, nullptr);

    const UINT msg = RegisterWindowMessageW(L"Mnemora");
    auto answer = Send(main, msg, 0, 0);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(static_cast<UINT>(*answer), msg);
    // The answer comes back before a possible exit would show, so the process is watched for
    // another second.
    EXPECT_TRUE(HoldsFor([&] { return p.Running(); }, 1000));
}

TEST_F(StartupE2E, ExitSystemCommandQuitsWithZero) {
    std::wstring exe = CopyExe(L"Mnemora.exe");
    ASSERT_FALSE(exe.empty());
    Process p;
    HWND main = StartShown(p, exe);
    ASSERT_NE(main, nullptr);

    // Posted, so the test does not depend on an answer from a window that is about to go away.
    ASSERT_TRUE(Post(main, WM_SYSCOMMAND, kSysCmdExit, 0));
    auto code = p.WaitExit(kExitMs);
    ASSERT_TRUE(code.has_value()) << "still running; windows:\n" << Describe(p.Pid());
    EXPECT_EQ(*code, 0u);
}

// One way of closing the window: the message to post and its first parameter.
struct CloseCase {
    const char* name;
    UINT msg;
    WPARAM wp;
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class CloseBox : public StartupE2E, public ::testing::WithParamInterface<CloseCase> {};

// The close box sends the window to the notification area; the program
// goes on running until it is told to exit.
TEST_P(CloseBox, HidesTheWindowAndKeepsRunning) {
    std::wstring exe = CopyExe(L"Mnemora.exe");
    ASSERT_FALSE(exe.empty());
    Process p;
    HWND main = StartShown(p, exe);
    ASSERT_NE(main, nullptr);
    // Without toolbars the window is not the finished one, and its way of closing says nothing
    // about the rule tested here.
    if (!HasFrameworkBars(main))
        GTEST_SKIP() << "main window is still the start-up stand-in (no toolbars)";

    ASSERT_TRUE(Post(main, GetParam().msg, GetParam().wp, 0));
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(main) == FALSE; }, 5000));
    // An exit could follow shortly after the window disappears, so the process must still be there
    // throughout the next 1.5 seconds.
    EXPECT_TRUE(HoldsFor([&] { return p.Running(); }, 1500)) << "closing ended the program";

    // The hidden window still takes commands, and ending it this way checks that closing has left
    // the program able to exit normally.
    ASSERT_TRUE(Post(main, WM_SYSCOMMAND, kSysCmdExit, 0));
    auto code = p.WaitExit(kExitMs);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);
}

// The close command of the system menu and a bare WM_CLOSE reach the window as different messages
// but must have the same effect.
INSTANTIATE_TEST_SUITE_P(Ways, CloseBox,
                         ::testing::Values(CloseCase{"sc_close", WM_SYSCOMMAND, SC_CLOSE},
                                           CloseCase{"wm_close", WM_CLOSE, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
