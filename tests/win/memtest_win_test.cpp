// The memory test's Windows side: the locked test area and what it restores,
// the awake request, and the worker from start to its done message.
#include <gtest/gtest.h>

#include <windows.h>

#include "memtest/memory_claim.h"
#include "memtest/memtest_memory_win.h"
#include "memtest/memtest_worker_win.h"

namespace {

struct WorkingSet {
    SIZE_T min = 0, max = 0;
    DWORD flags = 0;
};
WorkingSet CurrentWorkingSet() {
    WorkingSet ws;
    GetProcessWorkingSetSizeEx(GetCurrentProcess(), &ws.min, &ws.max, &ws.flags);
    return ws;
}

// Pumps this thread's messages until `message` arrives for `hwnd` or time runs out.
bool WaitForMessage(HWND hwnd, UINT message, DWORD ms) {
    const ULONGLONG end = GetTickCount64() + ms;
    while (GetTickCount64() < end) {
        MSG msg;
        while (PeekMessageW(&msg, hwnd, 0, 0, PM_REMOVE)) {
            if (msg.message == message) return true;
            DispatchMessageW(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return false;
}

class MessageWindow {
public:
    MessageWindow() : hwnd_(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)) {}
    ~MessageWindow() { DestroyWindow(hwnd_); }
    HWND Get() const { return hwnd_; }

private:
    HWND hwnd_;
};

constexpr UINT kDone = WM_APP + 7;

bool RunsUnderWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

}  // namespace

TEST(MemTestMemory, LockedAreaIsUsableAndTheWorkingSetLimitsComeBack) {
    const WorkingSet before = CurrentWorkingSet();
    {
        CMemTestMemory mem(64ull << 20);
        ASSERT_NE(mem.Words(), nullptr);
        EXPECT_EQ(mem.Bytes(), 64ull << 20);
        EXPECT_TRUE(mem.Locked());
        MEMORY_BASIC_INFORMATION mbi{};
        ASSERT_EQ(VirtualQuery(mem.Words(), &mbi, sizeof(mbi)), sizeof(mbi));
        EXPECT_EQ(mbi.State, static_cast<DWORD>(MEM_COMMIT));
        mem.Words()[mem.WordCount() - 1] = 42;  // the whole area is writable
        // Wine accepts new limits but keeps reporting its fixed ones.
        if (!RunsUnderWine()) EXPECT_GE(CurrentWorkingSet().min, before.min + (64u << 20));
    }
    const WorkingSet after = CurrentWorkingSet();
    EXPECT_EQ(after.min, before.min);
    EXPECT_EQ(after.max, before.max);
}

TEST(MemTestMemory, NothingAllocatedIsSaidSo) {
    CMemTestMemory none(0);
    EXPECT_EQ(none.Words(), nullptr);
    EXPECT_FALSE(none.Locked());
    // More than any address space holds.
    CMemTestMemory huge(sizeof(void*) == 4 ? 0xFFF00000ull : (1ull << 46));
    EXPECT_EQ(huge.Words(), nullptr);
}

// The call answers with the state it replaces, so each check sets the state
// it expects to find and the test puts the thread's own state back at the end.
TEST(MemTestMemory, KeepsTheSystemAwakeOnlyWhileAlive) {
    const EXECUTION_STATE original = SetThreadExecutionState(ES_CONTINUOUS);  // nothing required
    EXECUTION_STATE during = 0;
    {
        CKeepTesting awake;
        EXPECT_TRUE(awake.Awake());
        during = SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    }
    const EXECUTION_STATE after = SetThreadExecutionState(ES_CONTINUOUS);
    SetThreadExecutionState(original | ES_CONTINUOUS);
    EXPECT_EQ(during, static_cast<EXECUTION_STATE>(ES_CONTINUOUS | ES_SYSTEM_REQUIRED)) << std::hex << during;
    EXPECT_EQ(after, static_cast<EXECUTION_STATE>(ES_CONTINUOUS)) << std::hex << after;
}

TEST(MemTestWorker, RunsTellsTheWindowAndGivesTheMemoryBack) {
    MessageWindow win;
    ASSERT_NE(win.Get(), nullptr);
    CMemTestWorker worker(win.Get(), kDone);
    MemTestConfig cfg;
    cfg.set = MemTestSet::Quick;
    cfg.threads = 4;
    ASSERT_EQ(worker.Begin(8ull << 20, cfg), CMemTestWorker::StartResult::Started);
    EXPECT_FALSE(ClaimMemory(MemoryUser::Pass));  // the test holds it
    ASSERT_TRUE(WaitForMessage(win.Get(), kDone, 60000));
    WaitForSingleObject(worker.ThreadHandle(), 5000);
    EXPECT_EQ(MemoryHolder(), MemoryUser::None);
    EXPECT_EQ(worker.Area().testedBytes, 8ull << 20);
    EXPECT_EQ(worker.Result().passesDone, 1u);
    EXPECT_EQ(worker.Result().errorCount, 0u);
    EXPECT_EQ(MemTestVerdictOf(worker.Area(), worker.Result()),
              worker.Area().locked ? MemVerdict::Passed : MemVerdict::NotLocked);
}

TEST(MemTestWorker, RefusedWhileThePassHoldsTheMemory) {
    ASSERT_TRUE(ClaimMemory(MemoryUser::Pass));
    CMemTestWorker worker(nullptr, kDone);
    EXPECT_EQ(worker.Begin(8ull << 20, MemTestConfig{}), CMemTestWorker::StartResult::PassRunning);
    EXPECT_EQ(worker.ThreadHandle(), nullptr);
    ReleaseMemory(MemoryUser::Pass);
}

TEST(MemTestWorker, StopEndsARunUntilStoppedAsCancelled) {
    MessageWindow win;
    CMemTestWorker worker(win.Get(), kDone);
    MemTestConfig cfg;
    cfg.passes = 0;
    ASSERT_EQ(worker.Begin(32ull << 20, cfg), CMemTestWorker::StartResult::Started);
    Sleep(200);
    worker.Stop();
    ASSERT_TRUE(WaitForMessage(win.Get(), kDone, 30000));
    WaitForSingleObject(worker.ThreadHandle(), 5000);
    EXPECT_TRUE(worker.Result().cancelled);
    EXPECT_EQ(MemTestVerdictOf(worker.Area(), worker.Result()), MemVerdict::Cancelled);
    EXPECT_EQ(MemoryHolder(), MemoryUser::None);
}
