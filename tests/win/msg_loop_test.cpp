/*
 * Checks the message loop, the registry of one loop per thread and the messages exchanged between
 * running instances, using real messages on the test's own thread. Filters, idle handlers and a
 * window procedure append short marks to one shared log, so a single comparison shows both who saw
 * a message and in what order. Everything passes through the same thread queue, so tests that run
 * a loop on it drain it first. The activation tests swap the application's registered message for
 * a private one while they run, and use windows that either answer it or stay silent.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/activation_win.h"
#include "app/app_module_win.h"
#include "app/app_state.h"
#include "app/msg_loop_win.h"

namespace {

using Log = std::vector<std::string>;

// Lets pending messages reach their windows but swallows quits, so that a quit left by one test
// does not end the next loop.
void DrainQueue() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) continue;
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

// Records what reaches it and claims one message number.
struct RecordingFilter final : CMessageFilter {
    RecordingFilter(Log& log, std::string name, UINT claims) : log(log), name(std::move(name)), claims(claims) {}
    bool PreTranslateMessage(MSG* m) override {
        // Messages below WM_APP can come from the system at any time and would make the log
        // unpredictable.
        if (m->message < WM_APP) return false;
        log.push_back(name + std::to_string(m->message - WM_APP));
        if (onMessage) onMessage();
        return m->message == claims;
    }
    Log& log;
    std::string name;
    UINT claims;
    std::function<void()> onMessage;
};

// A top-level window whose procedure logs WM_APP messages, can quit on one, and
// answers the activation message when asked to.
struct TestWindow {
    static constexpr UINT kQuitWith7 = WM_APP + 3;

    explicit TestWindow(Log* log, bool answersActivation = true) {
        static ATOM atom = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = &Proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"MnemoraLoopTestWindow";
            return RegisterClassW(&wc);
        }();
        hwnd = CreateWindowExW(0, MAKEINTATOM(atom), L"loop test", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        // Set only after creation, so Proc finds no object during the creation messages and leaves
        // them to DefWindowProcW. The window starts without WS_VISIBLE, which the visibility
        // checks rely on.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        this->log = log;
        this->answersActivation = answersActivation;
    }
    ~TestWindow() {
        DestroyWindow(hwnd);
        DrainQueue();
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<TestWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        // Registered messages lie at 0xC000 and up, so they would also pass the WM_APP test below
        // and be logged; they have to be handled first. Zero means no message is registered and
        // must not match WM_NULL.
        if (self && msg != 0 && msg == App().ActivationMessage) {
            if (wParam == msg) ++self->endRequests;
            if (self->answersActivation) return HandleActivationMessage(hwnd, wParam, lParam);
        }
        if (self && self->log && msg >= WM_APP) {
            self->log->push_back("W" + std::to_string(msg - WM_APP));
            if (msg == kQuitWith7) PostQuitMessage(7);
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }

    HWND hwnd = nullptr;
    Log* log = nullptr;
    bool answersActivation = true;
    int endRequests = 0;
};

// Uses a message name of its own so that no other process in the prefix answers.
class ActivationMessageScope {
public:
    ActivationMessageScope() : saved_(App().ActivationMessage) {
        const std::wstring name = L"MnemoraLoopTest_" + std::to_wstring(GetCurrentProcessId());
        App().ActivationMessage = RegisterWindowMessageW(name.c_str());
    }
    ~ActivationMessageScope() { App().ActivationMessage = saved_; }
    UINT Message() const { return App().ActivationMessage; }

private:
    UINT saved_;
};

// PeekMessageW hands out a WM_QUIT whatever range is asked for, so a test that expects a quit
// takes it before looking for another message.
bool TakePosted(HWND hwnd, UINT msg, MSG* out) {
    return PeekMessageW(out, hwnd, msg, msg, PM_REMOVE) != FALSE;
}

}  // namespace

// Message 1 stops at B, which claims it. Message 2 passes B and stops at A. Message 3 is claimed
// by neither, so it goes through both to the window, whose procedure then quits with 7.
TEST(MsgLoop, FiltersMostRecentFirstAndClaimedMessagesAreNotDispatched) {
    DrainQueue();
    Log log;
    TestWindow wnd(&log);
    RecordingFilter older(log, "A", WM_APP + 2);
    RecordingFilter newer(log, "B", WM_APP + 1);
    CMsgLoop loop;
    loop.AddMessageFilter(&older);
    loop.AddMessageFilter(&newer);

    PostMessageW(wnd.hwnd, WM_APP + 1, 0, 0);
    PostMessageW(wnd.hwnd, WM_APP + 2, 0, 0);
    PostMessageW(wnd.hwnd, TestWindow::kQuitWith7, 0, 0);
    EXPECT_EQ(loop.Run(), 7);
    EXPECT_EQ(log, (Log{"B1", "B2", "A2", "B3", "A3", "W3"}));
}

// C removes A while message 1 is being walked, so the walk goes C, B, window and never reaches A.
// On message 3 C tries again, but A is already gone and the call changes nothing.
TEST(MsgLoop, FilterRemovedDuringTheWalkIsNotOfferedTheMessage) {
    DrainQueue();
    Log log;
    TestWindow wnd(&log);
    CMsgLoop loop;
    RecordingFilter oldest(log, "A", 0);
    RecordingFilter middle(log, "B", 0);
    RecordingFilter newest(log, "C", 0);
    loop.AddMessageFilter(&oldest);
    loop.AddMessageFilter(&middle);
    loop.AddMessageFilter(&newest);
    // The newest filter drops the oldest one (as a window destroyed by a key press would).
    newest.onMessage = [&] { loop.RemoveMessageFilter(&oldest); };

    PostMessageW(wnd.hwnd, WM_APP + 1, 0, 0);
    PostMessageW(wnd.hwnd, TestWindow::kQuitWith7, 0, 0);
    EXPECT_EQ(loop.Run(), 7);
    EXPECT_EQ(log, (Log{"C1", "B1", "W1", "C3", "B3", "W3"}));
    EXPECT_FALSE(loop.RemoveMessageFilter(&oldest));
    EXPECT_TRUE(loop.RemoveMessageFilter(&newest));
}

TEST(MsgLoop, RunReturnsTheQuitCode) {
    // The code travels as the unsigned wParam of WM_QUIT, so -3 checks that the sign survives.
    for (int code : {0, 42, -3}) {
        DrainQueue();
        CMsgLoop loop;
        PostQuitMessage(code);
        EXPECT_EQ(loop.Run(), code);
    }
}

namespace {

// Idle handler that drives one scenario: the first idle pass posts `message`
// and arms a timer; the second ends the loop.
struct ScenarioIdle final : CIdleHandler {
    ScenarioIdle(Log& log, std::string name) : log(log), name(std::move(name)) {}
    bool OnIdle() override {
        log.push_back(name);
        if (name != "I") return false;
        if (++calls == 1) {
            PostThreadMessageW(GetCurrentThreadId(), message, 0, 0);
            timer = SetTimer(nullptr, 0, 200, nullptr);
        } else {
            PostQuitMessage(0);
        }
        return false;
    }
    Log& log;
    std::string name;
    UINT message = 0;
    UINT_PTR timer = 0;
    int calls = 0;
};

struct MessageWatch final : CMessageFilter {
    // Holds the timer id by reference because the timer is created only in the first idle pass,
    // after this object.
    MessageWatch(Log& log, UINT message, const UINT_PTR& timer) : log(log), message(message), timer(timer) {}
    bool PreTranslateMessage(MSG* m) override {
        if (m->message == message && m->hwnd == nullptr) log.push_back("X");
        if (m->message == WM_TIMER && m->hwnd == nullptr && m->wParam == timer) {
            log.push_back("T");
            KillTimer(nullptr, timer);
            return true;
        }
        return false;
    }
    Log& log;
    UINT message;
    const UINT_PTR& timer;
};

}  // namespace

// After WM_USER + 5 the empty queue triggers a second idle pass at once: I, J, X, I, J. After
// WM_MOUSEMOVE the loop sleeps instead, until the 200 ms timer adds T and brings the second pass,
// which quits.
TEST(MsgLoop, IdleHandlersRunWhenTheQueueIsEmptyExceptAfterFrequentMessages) {
    struct Case {
        UINT message;
        bool idleAfter;
    };
    const Case cases[] = {
        {WM_MOUSEMOVE, false}, {WM_NCMOUSEMOVE, false}, {WM_PAINT, false}, {0x0118, false},
        {WM_USER + 5, true},   {WM_APP + 9, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        DrainQueue();
        Log log;
        ScenarioIdle first(log, "I");
        ScenarioIdle second(log, "J");
        first.message = c.message;
        MessageWatch watch(log, c.message, first.timer);
        CMsgLoop loop;
        loop.AddIdleHandler(&first);
        loop.AddIdleHandler(&second);
        loop.AddMessageFilter(&watch);
        EXPECT_EQ(loop.Run(), 0);
        KillTimer(nullptr, first.timer);
        // Without idle work after the message the loop sleeps until the timer fires.
        const Log expected = c.idleAfter ? Log{"I", "J", "X", "I", "J"}
                                         : Log{"I", "J", "X", "T", "I", "J"};
        EXPECT_EQ(log, expected);
    }
}

TEST(AppModuleLoops, OneLoopPerThread) {
    AppModule module;
    module.Init(GetModuleHandleW(nullptr));
    EXPECT_EQ(module.MainThreadId(), GetCurrentThreadId());
    CMsgLoop a, b;
    EXPECT_TRUE(module.AddMessageLoop(&a));
    EXPECT_FALSE(module.AddMessageLoop(&b));
    EXPECT_EQ(module.GetMessageLoop(), &a);

    // Another thread registers its own loop without disturbing this one's.
    struct Ctx {
        AppModule* module;
        CMsgLoop loop;
        DWORD id = 0;
        CMsgLoop* seen = nullptr;
    } ctx{&module};
    // A named stdcall routine: on x86 a lambda does not convert to one.
    struct Worker {
        static DWORD WINAPI Main(void* p) {
            auto* c = static_cast<Ctx*>(p);
            c->id = GetCurrentThreadId();
            c->module->AddMessageLoop(&c->loop);
            c->seen = c->module->GetMessageLoop();
            return 0;
        }
    };
    HANDLE t = CreateThread(nullptr, 0, &Worker::Main, &ctx, 0, nullptr);
    ASSERT_NE(t, nullptr);
    // The wait also makes the worker's writes to ctx visible, so they are read below without a
    // lock.
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    EXPECT_EQ(ctx.seen, &ctx.loop);
    // The worker has ended without removing its loop, so its entry stays under its thread id until
    // Term clears it.
    EXPECT_EQ(module.GetMessageLoop(ctx.id), &ctx.loop);
    EXPECT_EQ(module.GetMessageLoop(), &a);

    EXPECT_TRUE(module.RemoveMessageLoop());
    EXPECT_EQ(module.GetMessageLoop(), nullptr);
    EXPECT_FALSE(module.RemoveMessageLoop());
    module.Term();
    EXPECT_EQ(module.GetMessageLoop(ctx.id), nullptr);
}

// Only both parameters equal to the message number mean quit: the window answers 1 and stays
// hidden. One match alone, or none, shows the window, posts the bring-to-front command and answers
// with the message number itself.
TEST(Activation, ReceiverShowsAndPostsOrQuits) {
    ActivationMessageScope scope;
    const UINT msg = scope.Message();
    struct Case {
        WPARAM wParam;
        LPARAM lParam;
        bool quits;
    };
    const Case cases[] = {
        {0, 0, false},
        {msg, static_cast<LPARAM>(msg), true},
        {msg, 0, false},
        {0, static_cast<LPARAM>(msg), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wParam << "/" << c.lParam);
        DrainQueue();
        TestWindow wnd(nullptr);
        ASSERT_FALSE(IsWindowVisible(wnd.hwnd));
        const LRESULT r = SendMessageW(wnd.hwnd, msg, c.wParam, c.lParam);
        MSG posted{};
        if (c.quits) {
            EXPECT_EQ(r, 1);
            EXPECT_FALSE(IsWindowVisible(wnd.hwnd));
            ASSERT_TRUE(TakePosted(nullptr, WM_QUIT, &posted));
            EXPECT_EQ(posted.wParam, 0u);
            EXPECT_FALSE(TakePosted(wnd.hwnd, WM_COMMAND, &posted));
        } else {
            EXPECT_EQ(static_cast<UINT>(r), msg);
            EXPECT_TRUE(IsWindowVisible(wnd.hwnd));
            ASSERT_TRUE(TakePosted(wnd.hwnd, WM_COMMAND, &posted));
            EXPECT_EQ(posted.wParam, static_cast<WPARAM>(kBringToFrontCommand));
            EXPECT_EQ(posted.lParam, 0);
            EXPECT_FALSE(TakePosted(nullptr, WM_QUIT, &posted));
        }
    }
}

// An answering window returns the message's own number, while DefWindowProcW returns 0. For
// message 0 the two would be equal, which is why the last check wants a refusal.
TEST(Activation, SenderFindsTheRunningInstanceOnlyWhenOneAnswers) {
    ActivationMessageScope scope;
    DrainQueue();
    MSG posted{};
    {
        TestWindow bystander(nullptr, false);
        EXPECT_FALSE(ActivateRunningInstance(scope.Message()));
        EXPECT_FALSE(IsWindowVisible(bystander.hwnd));
    }
    TestWindow instance(nullptr);
    EXPECT_TRUE(ActivateRunningInstance(scope.Message()));
    EXPECT_TRUE(IsWindowVisible(instance.hwnd));
    EXPECT_TRUE(TakePosted(instance.hwnd, WM_COMMAND, &posted));
    EXPECT_EQ(instance.endRequests, 0);
    EXPECT_FALSE(TakePosted(nullptr, WM_QUIT, &posted));
    // A failed registration (message 0) must not mistake every window for an instance.
    EXPECT_FALSE(ActivateRunningInstance(0));
}

TEST(Activation, EndAllTellsEveryAnsweringWindowToQuit) {
    ActivationMessageScope scope;
    DrainQueue();
    TestWindow first(nullptr), second(nullptr), bystander(nullptr, false);
    EXPECT_EQ(EndAllRunningInstances(scope.Message()), 2);
    EXPECT_EQ(first.endRequests, 1);
    EXPECT_EQ(second.endRequests, 1);
    // Proc counts an end request before it looks at answersActivation, so 0 means the bystander
    // was never sent the quitting form at all.
    EXPECT_EQ(bystander.endRequests, 0);
    MSG posted{};
    ASSERT_TRUE(TakePosted(nullptr, WM_QUIT, &posted));
    EXPECT_EQ(posted.wParam, 0u);
}

// The system's message filter of an elevated window must let the activation
// message in; without a window or a registered message there is nothing to allow.
TEST(Activation, MessageIsAllowedThroughTheUipiFilter) {
    ActivationMessageScope scope;
    TestWindow wnd(nullptr, false);
    // UIPI blocks most messages that a lower-integrity process sends to an elevated window, so
    // without this entry a normal second start could not wake an elevated instance.
    EXPECT_TRUE(AllowActivationThroughUipi(wnd.hwnd, scope.Message()));
    EXPECT_FALSE(AllowActivationThroughUipi(nullptr, scope.Message()));
    EXPECT_FALSE(AllowActivationThroughUipi(wnd.hwnd, 0));
}
