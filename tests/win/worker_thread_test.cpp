/*
 * Runs CWorkerThread on real threads and checks that a second start is refused, that finished work
 * can be restarted, and that destruction deals with work still running. The small subclasses
 * signal an event or bump a counter inside Run, which tells a test how far the thread has got
 * before it acts. Tests then poll the thread handle and running flag until both are clear, or keep
 * a handle of their own to read the exit code after the object is gone.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>

#include "engine_win_test_util.h"
#include "framework/worker_thread_win.h"

using namespace engine_test;

namespace {

// Work that runs until released.
class CGatedWork : public CWorkerThread {
public:
    // Called here and not left to the base destructor, because Run uses the events and counters
    // below, and these are already destroyed when the base destructor starts.
    ~CGatedWork() override { EndThread(); }
    uint32_t Run() override {
        started.Set();
        release.Wait(INFINITE);
        // Must be read inside Run: once the work has returned the flag is clear again, as the test
        // checks.
        sawCancel = CancelRequested();
        ++runs;
        return 5;
    }
    CEvent started, release;
    std::atomic<bool> sawCancel{false};
    std::atomic<int> runs{0};
};

class CInstantWork : public CWorkerThread {
public:
    ~CInstantWork() override { EndThread(); }
    uint32_t Run() override {
        ++runs;
        return 0;
    }
    std::atomic<int> runs{0};
};

class CEndlessWork : public CWorkerThread {
public:
    // Touches no member after the signal, since this class leaves ending the thread to the base
    // destructor.
    uint32_t Run() override {
        started.Set();
        for (;;) Sleep(5);
    }
    CEvent started;
};

class CShortWork : public CWorkerThread {
public:
    uint32_t Run() override {
        started.Set();
        Sleep(100);
        return 7;
    }
    CEvent started;
};

// Asks for both, so that a restart is not tried while either one is left over from the last run.
bool Ended(const CWorkerThread& w) { return !w.ThreadHandle() && !w.IsRunning(); }

}  // namespace

TEST(WorkerThread, SecondStartIsRefusedWhileTheFirstRuns) {
    CGatedWork w;
    EXPECT_EQ(w.CreatorThreadId(), GetCurrentThreadId());
    ASSERT_TRUE(w.Start());
    ASSERT_TRUE(w.started.Wait());
    EXPECT_TRUE(w.IsRunning());
    HANDLE first = w.ThreadHandle();
    // The first run is certain to be active here, as it blocks on release until the test sets it.
    EXPECT_FALSE(w.Start());
    EXPECT_EQ(w.ThreadHandle(), first);  // untouched
    EXPECT_EQ(w.ThreadId(), GetThreadId(first));

    // Cancel has to come before the release. In the other order Run could wake and read the flag
    // too early, leaving sawCancel false.
    w.RequestCancel();
    w.release.Set();
    ASSERT_TRUE(WaitUntil([&] { return Ended(w); }));
    EXPECT_TRUE(w.sawCancel);
    EXPECT_EQ(w.runs, 1);
    // After the work returned the flags are clear and a new start is accepted.
    EXPECT_FALSE(w.CancelRequested());
    EXPECT_TRUE(w.Start());
    ASSERT_TRUE(WaitUntil([&] { return Ended(w); }));  // release is still set
    EXPECT_EQ(w.runs, 2);
}

// Work that returns at once must never leave a stale handle behind, or
// every later start would be refused.
TEST(WorkerThread, WorkThatReturnsAtOnceCanAlwaysBeRestarted) {
    CInstantWork w;
    // One round could miss a thread that ends before Start has returned; many rounds give that
    // order a chance to occur.
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(w.Start()) << "start " << i;
        ASSERT_TRUE(WaitUntil([&] { return Ended(w); }, 5000)) << "start " << i;
    }
    EXPECT_EQ(w.runs, 300);
}

TEST(WorkerThread, DestroyingEndlessWorkTerminatesItAfterTheWait) {
    HANDLE thread = nullptr;
    DWORD before = 0, waited = 0;
    {
        CEndlessWork w;
        w.waitMs = 300;
        ASSERT_TRUE(w.Start());
        ASSERT_TRUE(w.started.Wait());
        // Opened while the thread is known to run, because the exit code is read after w and its
        // handle are gone. The two rights cover the wait and the exit code query.
        thread = OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, w.ThreadId());
        ASSERT_NE(thread, nullptr);
        before = GetTickCount();
    }
    waited = GetTickCount() - before;
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);  // gone when the destructor returned
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 1u);  // terminated
    // Less than the 300 ms of waitMs, because GetTickCount advances in coarse steps of some 10 to
    // 16 ms.
    EXPECT_GE(waited, 250u);  // it was given its time first
    CloseHandle(thread);
}

TEST(WorkerThread, DestroyingFinishingWorkWaitsForIt) {
    HANDLE thread = nullptr;
    {
        CShortWork w;
        ASSERT_TRUE(w.Start());
        ASSERT_TRUE(w.started.Wait());
        thread = OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, w.ThreadId());
        ASSERT_NE(thread, nullptr);
    }
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    // Run still sleeps 100 ms after signalling, so the destructor normally begins while it is
    // busy. A terminated thread would not have left 7 here.
    EXPECT_EQ(code, 7u);  // ended by itself, with Run's result
    CloseHandle(thread);
}
