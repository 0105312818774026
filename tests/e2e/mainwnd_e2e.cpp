// The main window of the real Mnemora.exe, driven from outside: its captions
// and placement, the zoom levels, a real optimization pass with its pause,
// resume and cancel, the ways to the notification area and back, the ways the
// program ends, and the always-on-top switch with its "Toop" setting.
#include <gtest/gtest.h>

#include "driver.h"
#include "support.h"
#include "main_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace e2e;

namespace {


// Control and command ids of the main window.
constexpr int kPause = 1131;
constexpr int kRepeat = 1000;
constexpr int kProgress = 1063;
constexpr int kStatus = 44964;
constexpr UINT kTrayCallback = WM_APP + 100;
constexpr WORD kCmdAlwaysOnTop = 32905;
constexpr WORD kCmdZoomOut = 33335;
constexpr WORD kCmdZoomIn = 33336;
constexpr UINT kTrayIconId = 100;


bool Contains(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }
bool StartsWith(const std::wstring& text, const std::wstring& prefix) { return text.rfind(prefix, 0) == 0; }
bool EndsWith(const std::wstring& text, const std::wstring& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

BOOL CALLBACK CollectToolbar(HWND child, LPARAM lp) {
    if (ClassNameOf(child) == L"ToolbarWindow32") reinterpret_cast<std::vector<HWND>*>(lp)->push_back(child);
    return TRUE;
}

std::vector<HWND> Toolbars(HWND dialog) {
    std::vector<HWND> out;
    EnumChildWindows(dialog, CollectToolbar, reinterpret_cast<LPARAM>(&out));
    return out;
}

// The toolbar that holds a command's button (the caption toolbar for zoom
// and always on top).
HWND ToolbarWith(HWND dialog, WORD command) {
    for (HWND bar : Toolbars(dialog))
        if (static_cast<int>(Send(bar, TB_COMMANDTOINDEX, command, 0).value_or(-1)) >= 0) return bar;
    return nullptr;
}

bool ButtonEnabled(HWND bar, WORD command) {
    return Send(bar, TB_ISBUTTONENABLED, command, 0).value_or(0) != 0;
}

struct MainWindowSearch {
    DWORD except;
    HWND found = nullptr;
};

BOOL CALLBACK FindOtherMainWindow(HWND hwnd, LPARAM lp) {
    auto* s = reinterpret_cast<MainWindowSearch*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != s->except && VisibleMainDialog()(hwnd)) {
        s->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// A visible main window of any process but `except`.
HWND OtherMainWindow(DWORD except) {
    MainWindowSearch search{except};
    EnumWindows(FindOtherMainWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool Topmost(HWND hwnd) { return (GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

int ProgressPos(HWND main) {
    return static_cast<int>(Send(GetDlgItem(main, kProgress), PBM_GETPOS, 0, 0).value_or(-1));
}

// One copy of the program in its own folder, with its own INI file beside it
// (so no setting leaks between tests), started and shown.
class MainWindowE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(ExePath().empty()) << "MNEMORA_EXE is not set";
        ASSERT_FALSE(BuildDir().empty()) << "MNEMORA_BUILD is not set";
    }

    // ini: the file's text (ASCII); the program rewrites it as UTF-16.
    HWND Launch(const std::string& ini = "", const std::wstring& args = L"") {
        LaunchedCopy copy = LaunchCopy(ini, args);
        exe_ = copy.exe;
        ini_ = copy.ini;
        process_ = std::move(copy.process);
        main_ = copy.main;
        if (!main_) return nullptr;
        // The window is shown before the first timer tick; let it settle.
        Send(main_, WM_NULL, 0, 0);
        return main_;
    }

    std::wstring Text(int id) const { return ControlText(main_, id); }
    bool Enabled(int id) const { return IsWindowEnabled(GetDlgItem(main_, id)) != FALSE; }
    bool Shown(int id) const { return IsWindowVisible(GetDlgItem(main_, id)) != FALSE; }

    void ExitWithZero() {
        ASSERT_TRUE(Post(main_, WM_SYSCOMMAND, 17, 0));
        auto code = process_.WaitExit(kExitMs);
        ASSERT_TRUE(code.has_value()) << "still running; windows:\n" << Describe(process_.Pid());
        EXPECT_EQ(*code, 0u);
    }

    std::wstring exe_;
    std::wstring ini_;
    Process process_;
    HWND main_ = nullptr;
};

// --- Captions, placement, zoom --------------------------------------------

TEST_F(MainWindowE2E, AppearsCentredWithEveryEnglishCaption) {
    ASSERT_NE(Launch(), nullptr);

    const std::wstring title = TextOf(main_);
    EXPECT_TRUE(StartsWith(title, L"Mnemora 1.06 ")) << Narrow(title);
    if (sizeof(void*) == 8) {
        EXPECT_TRUE(EndsWith(title, L" (x64)")) << Narrow(title);
        EXPECT_FALSE(Contains(title, L"wow64")) << Narrow(title);
    }

    RECT wa{}, rc{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &wa, 0);
    GetWindowRect(main_, &rc);
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    EXPECT_NEAR(rc.left, std::max<LONG>(wa.left, (wa.left + wa.right) / 2 - w / 2), 1);
    EXPECT_NEAR(rc.top, std::max<LONG>(wa.top, (wa.top + wa.bottom) / 2 - h / 2), 1);

    HWND tabs = GetDlgItem(main_, kTabs);
    EXPECT_EQ(Send(tabs, TCM_GETITEMCOUNT, 0, 0).value_or(0), 2);
    EXPECT_EQ(Narrow(TabText(tabs, 0)), "Memory Optimization");
    EXPECT_EQ(Narrow(TabText(tabs, 1)), "Memory Info");

    struct Caption {
        int id;
        const char* text;
    };
    const Caption captions[] = {
        {kStart, "Start optimization"},
        {kLog, "Ready! ... please click start"},
        {kRepeat, "Repeat in: 1 Hour"},  // a fresh INI file selects entry 1
        {1220, "Physical Memory  (KB)"},
        {1218, "Commit Charge (KB)"},
        {1219, "Kernel Memory (KB)"},
        {1217, "System"},
        {1206, "Total"},
        {1216, "Available"},
        {1215, "System Cache"},
        {1205, "Total"},
        {1208, "Limit"},
        {1209, "Peak"},
        {1207, "Total"},
        {1210, "Paged"},
        {1211, "Non Paged"},
        {1213, "Handles"},
        {1212, "Threads"},
        {1214, "Processes"},
    };
    for (const Caption& c : captions) EXPECT_EQ(Narrow(Text(c.id)), c.text) << "control " << c.id;

    // Page 0 of an idle window.
    EXPECT_TRUE(Shown(kStart));
    EXPECT_TRUE(Shown(kRepeat));
    EXPECT_TRUE(Shown(kProgress));
    EXPECT_FALSE(Shown(kModules));
    EXPECT_FALSE(Shown(kPause));
    EXPECT_EQ(ProgressPos(main_), 1000);
    EXPECT_EQ(Send(GetDlgItem(main_, kRepeat), CB_GETCOUNT, 0, 0).value_or(0), 11);

    // The menus as the command bar shows them: System between Program and Info.
    bool sawMenuBar = false;
    for (HWND bar : Toolbars(main_)) {
        const std::vector<std::wstring> texts = ToolbarTexts(bar, false);
        auto at = std::find(texts.begin(), texts.end(), L"Program");
        if (at == texts.end()) continue;
        sawMenuBar = true;
        ASSERT_GE(texts.end() - at, 3) << "menu bar too short";
        EXPECT_EQ(Narrow(at[1]), "System");
        EXPECT_EQ(Narrow(at[2]), "Info");
    }
    EXPECT_TRUE(sawMenuBar) << "no command bar with the Program menu";

    EXPECT_FALSE(Screenshot(main_, L"mainwnd_zoom0").empty());
    ExitWithZero();
}

TEST_F(MainWindowE2E, SwitchingToTheInfoPageAndBackKeepsTheLowerHalf) {
    ASSERT_NE(Launch(), nullptr);
    HWND tabs = GetDlgItem(main_, kTabs);
    const std::wstring log = Text(kLog);
    RECT progress{}, combo{};
    GetWindowRect(GetDlgItem(main_, kProgress), &progress);
    GetWindowRect(GetDlgItem(main_, kRepeat), &combo);

    // A click on the tab, the way a user selects a page.
    auto select = [&](int page) {
        RemoteBlock block(tabs, sizeof(RECT));
        ASSERT_TRUE(block.Valid());
        ASSERT_TRUE(Send(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(page), reinterpret_cast<LPARAM>(block.Address()))
                        .value_or(0));
        RECT item{};
        block.Read(0, &item, sizeof(item));
        const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
        Post(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
        Post(tabs, WM_LBUTTONUP, 0, at);
    };
    select(1);
    EXPECT_TRUE(WaitUntil([&] { return Shown(kModules); }, kChangeMs));
    EXPECT_FALSE(Shown(kStart));
    EXPECT_FALSE(Shown(kRepeat));
    EXPECT_FALSE(Shown(kProgress));
    RECT modules{};
    GetWindowRect(GetDlgItem(main_, kModules), &modules);
    EXPECT_EQ(modules.left, progress.left);
    EXPECT_EQ(modules.right, progress.right);
    EXPECT_EQ(modules.top, combo.top);
    EXPECT_EQ(modules.bottom, progress.bottom);
    Screenshot(main_, L"mainwnd_page1");

    select(0);
    EXPECT_TRUE(WaitUntil([&] { return Shown(kStart) && !Shown(kModules); }, kChangeMs));
    EXPECT_TRUE(Shown(kRepeat));
    EXPECT_TRUE(Shown(kProgress));
    EXPECT_EQ(Text(kLog), log);
    EXPECT_EQ(Narrow(Text(1220)), "Physical Memory  (KB)");
    ExitWithZero();
}

struct ZoomCase {
    int level;
    bool outEnabled;
    bool inEnabled;
};
void PrintTo(const ZoomCase& c, std::ostream* os) { *os << "zoom " << c.level; }

class ZoomLevels : public MainWindowE2E, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(ZoomLevels, ButtonsEnabledOnlyTowardsAPossibleStep) {
    const ZoomCase c = GetParam();
    ASSERT_NE(Launch("[Mnemora]\r\nm_zoom=" + std::to_string(c.level) + "\r\n"), nullptr);
    HWND caption = ToolbarWith(main_, kCmdZoomIn);
    ASSERT_NE(caption, nullptr) << "no caption toolbar";
    EXPECT_EQ(ButtonEnabled(caption, kCmdZoomOut), c.outEnabled);
    EXPECT_EQ(ButtonEnabled(caption, kCmdZoomIn), c.inEnabled);

    // A step past the limit changes nothing and starts no second copy.
    const WORD blocked = c.inEnabled ? kCmdZoomOut : kCmdZoomIn;
    if (!c.inEnabled || !c.outEnabled) {
        ASSERT_TRUE(PostCommand(main_, blocked));
        EXPECT_TRUE(HoldsFor([&] { return process_.Running() && IsWindowVisible(main_); }, 2000));
        EXPECT_EQ(OtherMainWindow(process_.Pid()), nullptr);
        EXPECT_EQ(Narrow(IniValue(ini_, L"Mnemora", L"m_zoom")), std::to_string(c.level));
    }
    ExitWithZero();
}

INSTANTIATE_TEST_SUITE_P(Limits, ZoomLevels,
                         ::testing::Values(ZoomCase{0, false, true}, ZoomCase{4, true, false}),
                         [](const auto& info) { return "level" + std::to_string(info.param.level); });

TEST_F(MainWindowE2E, ZoomInRestartsAtTheNewLevel) {
    // The size at level 0, for comparison.
    ASSERT_NE(Launch(), nullptr);
    RECT plain{};
    GetClientRect(main_, &plain);
    ExitWithZero();

    ASSERT_NE(Launch("[Mnemora]\r\nm_zoom=1\r\n"), nullptr);
    ASSERT_TRUE(PostCommand(main_, kCmdZoomIn));
    auto code = process_.WaitExit(kExitMs);
    ASSERT_TRUE(code.has_value()) << "the old copy did not close";
    EXPECT_EQ(*code, 0u);
    EXPECT_EQ(Narrow(IniValue(ini_, L"Mnemora", L"m_zoom")), "2");

    HWND restarted = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (restarted = OtherMainWindow(process_.Pid())) != nullptr; }, kWindowMs))
        << "no main window after the restart";
    DWORD pid = 0;
    GetWindowThreadProcessId(restarted, &pid);
    HANDLE newProcess = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    Send(restarted, WM_NULL, 0, 0);

    RECT zoomed{};
    GetClientRect(restarted, &zoomed);
    // Level 2 lays the template out at 150 percent.
    const double ratio = double(zoomed.right) / double(plain.right);
    EXPECT_GT(ratio, 1.3) << zoomed.right << " vs " << plain.right;
    EXPECT_LT(ratio, 1.7) << zoomed.right << " vs " << plain.right;
    HWND caption = ToolbarWith(restarted, kCmdZoomIn);
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(ButtonEnabled(caption, kCmdZoomOut));
    EXPECT_TRUE(ButtonEnabled(caption, kCmdZoomIn));
    EXPECT_FALSE(Screenshot(restarted, L"mainwnd_zoom2").empty());

    Post(restarted, WM_SYSCOMMAND, 17, 0);
    if (newProcess) {
        EXPECT_EQ(WaitForSingleObject(newProcess, kExitMs), WAIT_OBJECT_0);
        TerminateProcess(newProcess, 1);  // no-op once it has ended
        CloseHandle(newProcess);
    }
}

// --- Optimization ----------------------------------------------------------

// Everything the window showed while a run went on, sampled by polling.
struct RunRecord {
    std::vector<std::wstring> statusLines;  // distinct, in order of appearance
    std::set<int> progress;
    bool sawCancelCaption = false;
    bool tabsDisabled = false;
    bool pauseShown = false;
    // How long the slowest reading of the controls took (the window's
    // answers while the pass runs); printed, not judged.
    double slowestSampleMs = 0;
    size_t samples = 0;

    void Sample(HWND main) {
        LARGE_INTEGER f, a, b;
        QueryPerformanceFrequency(&f);
        QueryPerformanceCounter(&a);
        SampleControls(main);
        QueryPerformanceCounter(&b);
        slowestSampleMs = std::max(slowestSampleMs, 1000.0 * static_cast<double>(b.QuadPart - a.QuadPart) /
                                                        static_cast<double>(f.QuadPart));
        ++samples;
    }
    void SampleControls(HWND main) {
        const std::wstring status = ControlText(main, kStatus);
        if (!status.empty() && (statusLines.empty() || statusLines.back() != status)) statusLines.push_back(status);
        progress.insert(ProgressPos(main));
        if (ControlText(main, kStart) == L"Cancel optimization") sawCancelCaption = true;
        if (!IsWindowEnabled(GetDlgItem(main, kTabs))) tabsDisabled = true;
        if (IsWindowVisible(GetDlgItem(main, kPause))) pauseShown = true;
    }
    int IndexOf(const std::function<bool(const std::wstring&)>& pred) const {
        for (size_t i = 0; i < statusLines.size(); ++i)
            if (pred(statusLines[i])) return static_cast<int>(i);
        return -1;
    }
    std::string Lines() const {
        std::string out;
        for (const auto& l : statusLines) out += "  \"" + Narrow(l) + "\"\n";
        return out;
    }
};

bool IsWriteLine(const std::wstring& s) { return StartsWith(s, L"Write Speed: ") && EndsWith(s, L" GB / sec."); }
bool IsReadLine(const std::wstring& s) { return StartsWith(s, L"Read: Speed: ") && EndsWith(s, L" GB / sec."); }

// The working-set report, complete with its verdict.
bool HasFullReport(const std::wstring& log) {
    const size_t before = log.find(L"== Memory status BEFORE optimization ===");
    const size_t after = log.find(L"== Memory status AFTER optimization ===");
    if (before == std::wstring::npos || after == std::wstring::npos || after < before) return false;
    return log.find(L"Optimization successful (+", after) != std::wstring::npos ||
           log.find(L"No significant change", after) != std::wstring::npos;
}

// The one test that fills the machine's memory: a real pass with blocks of
// 1,024,000,000 bytes down to one block of available memory. The Wine
// processes run with oom_score_adj 1000 (see the runner scripts), so if
// memory ever runs out the kernel ends the program under test, not the
// machine's other work.
TEST_F(MainWindowE2E, StartOptimizationRunsOneRealPassToItsEnd) {
    if (!Env(L"MNEMORA_E2E_SKIP_FULL_PASS").empty()) GTEST_SKIP() << "MNEMORA_E2E_SKIP_FULL_PASS is set";
    ASSERT_NE(Launch(), nullptr);
    ASSERT_TRUE(ClickButton(main_, kStart));

    RunRecord run;
    const bool ended = WaitUntil(
        [&] {
            if (!IsWindow(main_)) return true;  // the program died (e.g. out of memory): stop waiting
            run.Sample(main_);
            return run.sawCancelCaption && Text(kStart) == L"Start optimization" &&
                   StartsWith(Text(kStatus), L"Bad bytes:");
        },
        600000, 100);
    ASSERT_TRUE(IsWindow(main_)) << "the program ended during the pass; status lines:\n" << run.Lines();
    ASSERT_TRUE(ended) << "the pass did not end; status lines:\n" << run.Lines();
    std::printf("full pass: slowest reading of the window's controls %.0f ms over %zu readings\n",
                run.slowestSampleMs, run.samples);
    RecordProperty("slowest_control_reading_ms", static_cast<int>(run.slowestSampleMs));

    EXPECT_TRUE(run.sawCancelCaption);
    EXPECT_TRUE(run.tabsDisabled) << "the tab control stayed enabled during the pass";
    EXPECT_TRUE(run.pauseShown);
    // The x86 pass's single block goes by faster than the readings come, so
    // its steps between start and end are watched on x64 only.
    if (!kPassTooShortToCatch) {
        std::set<int> moving(run.progress);
        moving.erase(1000);
        EXPECT_GE(moving.size(), 2u) << "the progress bar did not move";
        const int write = run.IndexOf(IsWriteLine);
        const int read = run.IndexOf(IsReadLine);
        EXPECT_GE(write, 0) << run.Lines();
        EXPECT_GT(read, write) << run.Lines();
    }
    EXPECT_EQ(Narrow(Text(kStatus)), "Bad bytes:0");

    // Idle again.
    EXPECT_TRUE(WaitUntil([&] { return Enabled(kTabs) && !Shown(kPause); }, kChangeMs));
    EXPECT_EQ(ProgressPos(main_), 1000);
    EXPECT_TRUE(Enabled(kStart));

    EXPECT_TRUE(WaitUntil([&] { return HasFullReport(Text(kLog)); }, 30000))
        << "log pane:\n" << Narrow(Text(kLog));
    Screenshot(main_, L"mainwnd_pass_done");
    ExitWithZero();
}

TEST_F(MainWindowE2E, PauseResumeAndCancelDuringTheFill) {
    if (kPassTooShortToCatch) GTEST_SKIP() << "the x86 pass ends before a click can land in its fill";
    ASSERT_NE(Launch(), nullptr);
    ASSERT_TRUE(ClickButton(main_, kStart));
    ASSERT_TRUE(WaitUntil([&] { return Text(kStart) == L"Cancel optimization" && Shown(kPause); }, kChangeMs));
    EXPECT_EQ(Narrow(Text(kPause)), "Pause");
    EXPECT_FALSE(Enabled(kTabs));

    // Pause inside the first block: where the address space holds a single
    // block (x86) the fill ends with it, so a later pause would land in the
    // verify. Paused: "Resume", start button locked, nothing moves (an
    // unpaused pass would show its first write line well within the wait).
    ASSERT_TRUE(ClickButton(main_, kPause));
    ASSERT_TRUE(WaitUntil([&] { return Text(kPause) == L"Resume"; }, kChangeMs));
    EXPECT_FALSE(Enabled(kStart));
    Send(main_, WM_NULL, 0, 0);
    const std::wstring status = Text(kStatus);
    const int progress = ProgressPos(main_);
    EXPECT_TRUE(HoldsFor([&] { return Text(kStatus) == status && ProgressPos(main_) == progress; }, 1500))
        << "the pass went on while paused";
    Screenshot(main_, L"mainwnd_paused");

    // Resume restores both.
    ASSERT_TRUE(ClickButton(main_, kPause));
    ASSERT_TRUE(WaitUntil([&] { return Text(kPause) == L"Pause" && Enabled(kStart); }, kChangeMs));

    // Cancel during the fill: no read phase, "Optimization canceled", and
    // the working-set run still reports.
    ASSERT_TRUE(ClickButton(main_, kStart));
    RunRecord run;
    ASSERT_TRUE(WaitUntil(
        [&] {
            run.Sample(main_);
            return Text(kStart) == L"Start optimization";
        },
        120000, 50))
        << run.Lines();
    EXPECT_TRUE(WaitUntil([&] { return Text(kStatus) == L"Optimization canceled"; }, kChangeMs))
        << Narrow(Text(kStatus));
    EXPECT_EQ(run.IndexOf(IsReadLine), -1) << "a cancelled fill must not verify:\n" << run.Lines();
    EXPECT_TRUE(WaitUntil([&] { return Enabled(kTabs) && !Shown(kPause); }, kChangeMs));
    EXPECT_TRUE(WaitUntil([&] { return HasFullReport(Text(kLog)); }, 30000))
        << "log pane:\n" << Narrow(Text(kLog));
    ExitWithZero();
}

// --- Keys, tray and ending -------------------------------------------------

TEST_F(MainWindowE2E, EnterDoesNothingAndEscHidesToTheTray) {
    ASSERT_NE(Launch(), nullptr);
    const std::wstring log = Text(kLog);

    // Enter reaches the dialog as IDOK.
    ASSERT_TRUE(PostCommand(main_, IDOK));
    EXPECT_TRUE(HoldsFor([&] { return IsWindowVisible(main_) && process_.Running(); }, 1500));
    EXPECT_EQ(Text(kStart), L"Start optimization");
    EXPECT_EQ(Text(kLog), log);

    // Esc as the keyboard delivers it.
    HWND tabs = GetDlgItem(main_, kTabs);
    ASSERT_TRUE(Post(tabs, WM_KEYDOWN, VK_ESCAPE, 0x00010001));
    ASSERT_TRUE(Post(tabs, WM_KEYUP, VK_ESCAPE, 0xC0010001));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(main_); }, kChangeMs)) << "Esc did not hide the window";
    EXPECT_TRUE(HoldsFor([&] { return process_.Running(); }, 1000));

    // The icon is in the notification area: the shell accepts a change to it.
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof(nid);
    nid.hWnd = main_;
    nid.uID = kTrayIconId;
    nid.uFlags = NIF_MESSAGE;
    nid.uCallbackMessage = kTrayCallback;
    EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &nid)) << "no tray icon for the window";

    // A left click on it brings the window back.
    ASSERT_TRUE(Post(main_, kTrayCallback, kTrayIconId, WM_LBUTTONDOWN));
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(main_) != FALSE; }, kChangeMs));

    // The close box hides it again; a second start brings it forward.
    ASSERT_TRUE(Post(main_, WM_SYSCOMMAND, SC_CLOSE, 0));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(main_); }, kChangeMs));
    Process second = Process::Start(exe_, L"");
    ASSERT_TRUE(second.Valid());
    auto secondCode = second.WaitExit(kExitMs + 10000);
    ASSERT_TRUE(secondCode.has_value()) << "second start did not end";
    EXPECT_EQ(*secondCode, 0u);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(main_) != FALSE; }, kChangeMs))
        << "the hidden window did not come forward";

    // The end-all activation message ends the program.
    const UINT activation = RegisterWindowMessageW(L"Mnemora");
    ASSERT_TRUE(Post(main_, activation, activation, activation));
    auto code = process_.WaitExit(kExitMs);
    ASSERT_TRUE(code.has_value()) << "still running after the end-all message";
    EXPECT_EQ(*code, 0u);
}

TEST_F(MainWindowE2E, TrayMenuExitEndsWithZero) {
    ASSERT_NE(Launch(), nullptr);
    ASSERT_TRUE(Post(main_, kTrayCallback, kTrayIconId, WM_RBUTTONDOWN));
    HWND menu = WaitForWindow(process_.Pid(), AllOf({ClassIs(L"#32768"), Visible()}), kChangeMs);
    ASSERT_NE(menu, nullptr) << "no tray menu; windows:\n" << Describe(process_.Pid());
    Screenshot(menu, L"mainwnd_tray_menu");
    // "E&xit": its mnemonic chooses it.
    ASSERT_TRUE(Post(menu, WM_KEYDOWN, 'X', 0x002D0001));
    ASSERT_TRUE(Post(menu, WM_CHAR, 'x', 0x002D0001));
    auto code = process_.WaitExit(kExitMs);
    ASSERT_TRUE(code.has_value()) << "still running after Exit; windows:\n" << Describe(process_.Pid());
    EXPECT_EQ(*code, 0u);
}

// --- Always on top ---------------------------------------------------------

struct ToopCase {
    const char* name;
    const char* value;
    bool topmost;
};
void PrintTo(const ToopCase& c, std::ostream* os) { *os << "Toop=" << c.value; }

class StartTopmost : public MainWindowE2E, public ::testing::WithParamInterface<ToopCase> {};

TEST_P(StartTopmost, OnlyTheExactTextOneStartsTopmost) {
    ASSERT_NE(Launch(std::string("[Program]\r\nToop=") + GetParam().value + "\r\n"), nullptr);
    EXPECT_EQ(Topmost(main_), GetParam().topmost);
    ExitWithZero();
}

INSTANTIATE_TEST_SUITE_P(Values, StartTopmost,
                         ::testing::Values(ToopCase{"one", "1", true}, ToopCase{"zero_one", "01", false},
                                           ToopCase{"zero", "0", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowE2E, AlwaysOnTopTogglesAndWritesToop) {
    ASSERT_NE(Launch(), nullptr);
    EXPECT_FALSE(Topmost(main_));
    HWND caption = ToolbarWith(main_, kCmdAlwaysOnTop);
    ASSERT_NE(caption, nullptr) << "no always-on-top button";

    ASSERT_TRUE(PostCommand(main_, kCmdAlwaysOnTop));
    EXPECT_TRUE(WaitUntil([&] { return Topmost(main_); }, kChangeMs));
    EXPECT_TRUE(WaitUntil([&] { return IniValue(ini_, L"Program", L"Toop") == L"1"; }, kChangeMs))
        << Narrow(IniValue(ini_, L"Program", L"Toop"));

    ASSERT_TRUE(PostCommand(main_, kCmdAlwaysOnTop));
    EXPECT_TRUE(WaitUntil([&] { return !Topmost(main_); }, kChangeMs));
    EXPECT_TRUE(WaitUntil([&] { return IniValue(ini_, L"Program", L"Toop") == L"0"; }, kChangeMs))
        << Narrow(IniValue(ini_, L"Program", L"Toop"));
    ExitWithZero();
}

}  // namespace
