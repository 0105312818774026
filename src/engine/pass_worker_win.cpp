#include "engine/pass_worker_win.h"

#include <algorithm>
#include <cstdlib>

#include "engine/mem_status_win.h"
#include "engine/repeat_schedule_win.h"
#include "engine/working_set_run_win.h"
#include "lang/lang_archive.h"
#include "memtest/memory_claim.h"

namespace {
constexpr int kTextPassWhileMemTest = 556;

class CWorkerPassHost : public IPassHost {
public:
    CWorkerPassHost(CPassWorker& worker, const PassWorkerOptions& options) : m_worker(worker), m_options(options) {}

    void* AllocBlock(size_t bytes) override {
        void* block = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (block) m_blockBytes = bytes;
        return block;
    }
    // Releasing a whole block in one call holds the process's address-space
    // lock for ~100 ms, and the GUI thread stalls on its next page fault or
    // allocation; decommitted piece by piece, nobody waits long.
    void FreeBlock(void* block) override {
        constexpr size_t kPiece = size_t{64} << 20;
        auto* p = static_cast<char*>(block);
        for (size_t at = 0; at < m_blockBytes; at += kPiece) {
            VirtualFree(p + at, std::min(kPiece, m_blockBytes - at), MEM_DECOMMIT);
            SwitchToThread();
        }
        VirtualFree(block, 0, MEM_RELEASE);
    }
    void QueryMemStatus(MemStatus& out) override {
        if (m_options.memStatus)
            m_options.memStatus(out);
        else
            ::QueryMemStatus(out);
    }
    bool CancelRequested() override { return m_worker.CancelRequested(); }
    void WaitWhilePaused() override {
        if (m_options.atCheckPoint) m_options.atCheckPoint();
        m_worker.WaitWhilePaused();
    }
    uint32_t PausedMs() override { return m_worker.PausedMs(); }
    void StartOfCheckPoints() override { m_worker.StartOfCheckPoints(); }
    void EndOfCheckPoints() override { m_worker.EndOfCheckPoints(); }
    // The helpers yield to the window: a pass may take every other processor,
    // but the GUI thread's answers come first.
    void OnHelperStart() override { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); }
    void ScheduleNextPass() override {
        if (m_options.scheduleNextPass)
            m_options.scheduleNextPass();
        else
            ::ScheduleNextPass();
    }
    void StartWorkingSetRun(ILogSink& log) override {
        if (m_options.startWorkingSetRun)
            m_options.startWorkingSetRun(log);
        else
            ::StartWorkingSetRun(&log);
    }
    int Rand() override { return std::rand(); }  // this thread's own generator
    // The tick count moves in steps of ~16 ms on Windows, too coarse for a
    // block that the helpers verify in 25 ms; the performance counter in
    // milliseconds wraps the same way and keeps the lines honest.
    uint32_t TickMs() override {
        LARGE_INTEGER now, frequency;
        QueryPerformanceCounter(&now);
        QueryPerformanceFrequency(&frequency);  // never 0 on a system this program runs on
        const uint64_t ticks = static_cast<uint64_t>(now.QuadPart), f = static_cast<uint64_t>(frequency.QuadPart);
        return static_cast<uint32_t>(ticks / f * 1000 + ticks % f * 1000 / f);
    }
    std::u16string FormatCount(uint64_t value) override { return FormatUInt64(value, 0, true); }
    void AfterFill(const std::vector<void*>& blocks) override {
        if (m_options.afterFill) m_options.afterFill(blocks);
    }

private:
    CPassWorker& m_worker;
    const PassWorkerOptions& m_options;
    size_t m_blockBytes = 0;  // every block of a pass has the same size
};

}  // namespace

CPassWorker::CPassWorker(IPassView& view, PassWorkerOptions options)
    : m_view(view), m_options(std::move(options)), m_resumed(CreateEventW(nullptr, TRUE, TRUE, nullptr)) {
    InitializeCriticalSection(&m_pauseLock);
}

CPassWorker::~CPassWorker() {
    EndThread();
    if (m_resumed) CloseHandle(m_resumed);
    DeleteCriticalSection(&m_pauseLock);
}

void CPassWorker::LiftPause() {
    SetEvent(m_resumed);
    m_view.EnableStartButton(true);
}

bool CPassWorker::StartOrCancelPass() {
    if (IsRunning()) {
        RequestCancel();
        return true;
    }
    if (ThreadHandle()) return false;  // the last pass is still winding down
    if (!ClaimMemory(MemoryUser::Pass)) {
        m_view.SetLogText(LangText(kTextPassWhileMemTest));
        return false;
    }
    // A pause flag left over from an earlier pass would hold the new one
    // before its first change on screen, with button 1130 disabled.
    EnterCriticalSection(&m_pauseLock);
    const bool leftOver = TakePaused();
    LeaveCriticalSection(&m_pauseLock);
    if (leftOver) LiftPause();
    m_pausedTotalMs = 0;
    m_view.SetLogText(u"... ");
    if (Start()) return true;
    ReleaseMemory(MemoryUser::Pass);
    return false;
}

void CPassWorker::TogglePause() {
    EnterCriticalSection(&m_pauseLock);
    if (IsPaused()) {
        SetPaused(false);
        m_pausedTotalMs += GetTickCount() - m_pausedSinceMs;
        LeaveCriticalSection(&m_pauseLock);
        // Captions first, then the worker goes on: its next change on screen
        // comes after them.
        m_view.SetPauseButtonText(LangText(kTextPause));
        m_view.EnableStartButton(true);
        SetEvent(m_resumed);
        return;
    }
    // Once the pass has no check point left, nothing could lift the pause:
    // the button is on its way out.
    if (!IsRunning() || !m_acceptsPause) {
        LeaveCriticalSection(&m_pauseLock);
        return;
    }
    ResetEvent(m_resumed);
    m_pausedSinceMs = GetTickCount();
    SetPaused(true);
    LeaveCriticalSection(&m_pauseLock);
    m_view.EnableStartButton(false);
    m_view.SetPauseButtonText(LangText(kTextResume));
}

void CPassWorker::WaitWhilePaused() {
    // The timeout only guards against a missed wake-up; the event does the work.
    while (IsPaused()) WaitForSingleObject(m_resumed, 100);
}

uint32_t CPassWorker::PausedMs() const {
    uint32_t total = m_pausedTotalMs;
    if (IsPaused()) total += GetTickCount() - m_pausedSinceMs;
    return total;
}

void CPassWorker::EndOfCheckPoints() {
    EnterCriticalSection(&m_pauseLock);
    m_acceptsPause = false;
    const bool wasPaused = TakePaused();
    LeaveCriticalSection(&m_pauseLock);
    // The window call goes to the GUI thread, so it comes after the lock.
    if (wasPaused) LiftPause();
}

void CPassWorker::StartOfCheckPoints() {
    EnterCriticalSection(&m_pauseLock);
    m_acceptsPause = true;
    LeaveCriticalSection(&m_pauseLock);
}

uint32_t CPassWorker::Run() {
    // The memory test may start once this pass has ended, however it ends.
    struct Release {
        ~Release() { ReleaseMemory(MemoryUser::Pass); }
    } release;
    CWorkerPassHost host(*this, m_options);
    CFillVerifyPass pass(host, m_view, LangText, m_options.config);
    pass.RunPass();
    EndOfCheckPoints();  // already done by the pass; kept for a pass that left early
    return 0;
}
