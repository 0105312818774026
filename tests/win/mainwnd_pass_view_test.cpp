// The main window's controls as the pass drives them: a real pass worker on
// its own thread changes real controls through the window's pass view, and
// at every state the controls show what the run-state table says.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "engine/pass_worker_win.h"
#include "engine_win_test_util.h"
#include "message_pump.h"
#include "mainwnd/main_pass_view_win.h"
#include "mainwnd/main_texts.h"
#include "mainwnd/run_state.h"

using namespace engine_test;

namespace {

constexpr size_t kBlock = size_t{1} << 20;
constexpr size_t kPage = 4096;

// Owns one window handle.
struct WindowOwner {
    HWND hwnd = nullptr;
    ~WindowOwner() {
        if (hwnd) DestroyWindow(hwnd);
    }
};

// Manual-reset event the worker waits on between its fill and verify phases.
struct Gate {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~Gate() { CloseHandle(event); }
    void Open() { SetEvent(event); }
    void Wait() { WaitForSingleObject(event, 30000); }
};

class MainPassView : public ::testing::Test {
protected:
    void SetUp() override {
        UseEnglishTexts();
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_TAB_CLASSES | ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&icc);
        dialog.hwnd = CreateWindowExW(0, L"STATIC", L"main", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400, nullptr, nullptr,
                                      nullptr, nullptr);
        ASSERT_NE(dialog.hwnd, nullptr);
        Child(WC_TABCONTROLW, kIdTabs, WS_VISIBLE);
        Child(L"BUTTON", kIdStart, WS_VISIBLE, L"Start optimization");
        Child(L"BUTTON", kIdPause, 0, L"Pause");  // hidden while idle
        HWND progress = Child(PROGRESS_CLASSW, kIdProgress, WS_VISIBLE);
        SendMessageW(progress, PBM_SETRANGE, 0, MAKELPARAM(0, 1000));
        SendMessageW(progress, PBM_SETPOS, 1000, 0);
        Child(L"EDIT", kIdLog, WS_VISIBLE | ES_MULTILINE | ES_READONLY, L"Ready! ... please click start");
        Child(L"EDIT", kIdPassStatus, WS_VISIBLE | ES_READONLY);
        view.SetWindow(dialog.hwnd);
    }

    HWND Child(const wchar_t* cls, int id, DWORD style, const wchar_t* text = L"") {
        return CreateWindowExW(0, cls, text, WS_CHILD | style, 0, 0, 100, 20, dialog.hwnd,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }

    // One block, then the fill stops; the worker waits at the gate before
    // the verify phase, so the test can look at a running pass.
    PassWorkerOptions Options() {
        PassWorkerOptions o;
        o.config = PassConfig{kBlock, int64_t{kBlock}, 64 * 1024};
        o.memStatus = [](MemStatus& s) {
            s = MemStatus{};
            s.PageSize = kPage;
            s.PhysicalTotal = 1000;
            s.PhysicalAvailable = 250;  // load 750 per mille, 1 MB available
        };
        o.scheduleNextPass = [] {};
        o.startWorkingSetRun = [this](ILogSink& log) {
            log.Append(u"report");
            ++runs;
        };
        o.afterFill = [this](const std::vector<void*>&) {
            atGate = true;
            gate.Wait();
        };
        return o;
    }

    std::string Text(int id) {
        wchar_t buffer[256] = {};
        GetDlgItemTextW(dialog.hwnd, id, buffer, 256);
        std::string out;
        for (const wchar_t* p = buffer; *p; ++p) out += *p < 128 ? static_cast<char>(*p) : '?';
        return out;
    }
    bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(dialog.hwnd, id)) != FALSE; }
    bool Visible(int id) { return (GetWindowLongW(GetDlgItem(dialog.hwnd, id), GWL_STYLE) & WS_VISIBLE) != 0; }
    int Progress() { return static_cast<int>(SendDlgItemMessageW(dialog.hwnd, kIdProgress, PBM_GETPOS, 0, 0)); }

    // The controls against the table's row for the state.
    void ExpectLook(RunState state, const char* where) {
        SCOPED_TRACE(where);
        const RunStateLook look = LookOf(state);
        EXPECT_EQ(Enabled(kIdStart), look.startEnabled);
        EXPECT_EQ(Text(kIdStart), A(LangText(look.startText)));
        EXPECT_EQ(Visible(kIdPause), look.pauseVisible);
        if (look.pauseVisible) EXPECT_EQ(Text(kIdPause), A(LangText(look.pauseText)));
        EXPECT_EQ(Enabled(kIdTabs), look.tabsEnabled);
        if (look.progressFull) EXPECT_EQ(Progress(), 1000);
    }

    RunState StateOf(const CPassWorker& w) { return RunStateOf(w.IsRunning(), w.IsPaused(), w.CancelRequested()); }

    WindowOwner dialog;
    CMainPassView view;
    Gate gate;
    std::atomic<bool> atGate{false};
    std::atomic<int> runs{0};
};

TEST_F(MainPassView, ControlsFollowTheRunStatesThroughAWholePass) {
    CPassWorker worker(view, Options());
    ExpectLook(RunState::Idle, "before the start");

    worker.StartOrCancelPass();
    ASSERT_TRUE(WaitUntil([&] { return atGate.load(); }));
    ASSERT_EQ(StateOf(worker), RunState::Running);
    ExpectLook(RunState::Running, "running");
    // The block's write showed its speed and the load went to the bar.
    EXPECT_EQ(Text(kIdPassStatus).rfind("Write Speed: ", 0), 0u) << Text(kIdPassStatus);
    EXPECT_EQ(Progress(), 750);

    worker.TogglePause();
    ASSERT_EQ(StateOf(worker), RunState::Paused);
    ExpectLook(RunState::Paused, "paused");
    worker.TogglePause();
    ASSERT_EQ(StateOf(worker), RunState::Running);
    ExpectLook(RunState::Running, "resumed");

    gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return !worker.ThreadHandle(); }, 30000));
    ASSERT_EQ(StateOf(worker), RunState::Idle);
    ExpectLook(RunState::Idle, "after the pass");
    EXPECT_EQ(Text(kIdPassStatus), "Bad bytes:0");
    // The pane was cleared for the working-set run, which wrote into the pane itself.
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(Text(kIdLog), "report");
}

TEST_F(MainPassView, CancelRequestedKeepsTheRunLookUntilThePassReturns) {
    CPassWorker worker(view, Options());
    worker.StartOrCancelPass();
    ASSERT_TRUE(WaitUntil([&] { return atGate.load(); }));

    worker.StartOrCancelPass();  // the second click cancels
    ASSERT_EQ(StateOf(worker), RunState::CancelRequested);
    ExpectLook(RunState::CancelRequested, "cancel requested");

    gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return !worker.ThreadHandle(); }, 30000));
    ExpectLook(RunState::Idle, "after the cancelled pass");
    EXPECT_EQ(Text(kIdPassStatus), "Optimization canceled");
    EXPECT_EQ(runs.load(), 1) << "a cancelled pass still starts the working-set run";
}

// A paused flag left over from an earlier pass (with button 1130 disabled)
// is lifted before the next start, so that pass runs instead of waiting.
TEST_F(MainPassView, LeftOverPauseIsLiftedBeforeTheNextStart) {
    CPassWorker worker(view, Options());
    worker.SetPaused(true);
    EnableWindow(GetDlgItem(dialog.hwnd, kIdStart), FALSE);
    ASSERT_TRUE(worker.StartOrCancelPass());
    EXPECT_FALSE(worker.IsPaused());
    EXPECT_TRUE(Enabled(kIdStart));
    ASSERT_TRUE(WaitUntil([&] { return atGate.load(); }));
    gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return !worker.ThreadHandle(); }, 30000));
    ExpectLook(RunState::Idle, "after the pass");
    EXPECT_EQ(Text(kIdPassStatus), "Bad bytes:0");
}

// A pause click reaching the GUI thread at each check point of a pass with
// four helpers in turn, and once after the last one: whatever it hits, the
// window either offers Resume or ends with an enabled Start, and the next
// pass starts.
TEST_F(MainPassView, PauseAtEveryCheckPointNeverStrandsTheWindow) {
    const DWORD gui = GetCurrentThreadId();
    constexpr UINT kPauseClick = WM_APP + 7;
    CEvent handled;
    std::atomic<size_t> checkPoints{0};
    std::atomic<size_t> pauseAt{SIZE_MAX};
    // Posts the click and waits until the GUI thread has handled it, so the
    // pause takes hold right at this point.
    auto click = [&] {
        ResetEvent(handled.Get());
        PostThreadMessageW(gui, kPauseClick, 0, 0);
        handled.Wait(10000);
    };
    PassWorkerOptions o;
    o.config = PassConfig{kBlock, int64_t{kBlock}, 64 * 1024};
    o.config.helperThreads = 4;
    std::atomic<size_t> queries{0};
    o.memStatus = [&](MemStatus& s) {
        s = MemStatus{};
        s.PageSize = kPage;
        s.PhysicalTotal = 1000;
        s.PhysicalAvailable = queries++ == 0 ? 512 : 256;  // two blocks
    };
    o.scheduleNextPass = [] {};
    o.atCheckPoint = [&] {
        if (checkPoints++ == pauseAt) click();
    };
    std::atomic<size_t> total{0};
    o.startWorkingSetRun = [&](ILogSink&) {
        if (pauseAt == total) click();  // after the last check point
    };
    CPassWorker worker(view, std::move(o));

    // Pumps until the pass is over, answering each pause the way a user
    // would: the window must offer Resume.
    auto runPass = [&](const char* where) {
        SCOPED_TRACE(where);
        queries = 0;
        checkPoints = 0;
        EXPECT_TRUE(worker.StartOrCancelPass());
        const DWORD start = GetTickCount();
        bool resumed = false;
        while (worker.ThreadHandle() && GetTickCount() - start < 30000) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == kPauseClick && !msg.hwnd) {
                    worker.TogglePause();
                    handled.Set();
                } else {
                    DispatchMessageW(&msg);
                }
            }
            if (worker.IsPaused() && worker.IsRunning() && !resumed) {
                Sleep(20);
                EXPECT_TRUE(Visible(kIdPause));
                EXPECT_TRUE(Enabled(kIdPause));
                EXPECT_EQ(Text(kIdPause), "Resume");
                worker.TogglePause();
                resumed = true;
            }
            Sleep(1);
        }
        ASSERT_FALSE(worker.ThreadHandle());
        Pump(30);  // a click still queued lands after the end
        EXPECT_FALSE(worker.IsPaused());
        ExpectLook(RunState::Idle, "after the pass");
        EXPECT_EQ(Text(kIdPassStatus), "Bad bytes:0");
    };

    runPass("without a pause");
    total = checkPoints.load();
    ASSERT_GT(total, 2u * 2 * 16);
    for (size_t k = 0; k <= total; ++k) {
        pauseAt = k;
        std::string where = "pause at check point " + std::to_string(k) + " of " + std::to_string(total);
        runPass(where.c_str());
        if (HasFatalFailure()) return;
    }
    pauseAt = SIZE_MAX;
    runPass("the next pass");
}

}  // namespace
