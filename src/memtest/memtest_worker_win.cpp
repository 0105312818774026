/*
 * Drives one test run at a time on a worker thread. Begin takes the memory claim and resets the
 * state that Run then fills, and Run gives the claim back before it posts the end message.
 */
#include "memtest/memtest_worker_win.h"

#include "memtest/memory_claim.h"
#include "memtest/memtest_memory_win.h"

CMemTestWorker::CMemTestWorker(HWND notify, UINT doneMessage)
    : m_notify(notify),
      m_doneMessage(doneMessage),
      m_control(std::make_unique<CMemTestControl>()),
      m_progress(std::make_unique<MemTestProgress>()) {
    waitMs = 10000;
}

CMemTestWorker::~CMemTestWorker() {
    m_control->Cancel();
    EndThread();
}

CMemTestWorker::StartResult CMemTestWorker::Begin(uint64_t bytes, const MemTestConfig& config) {
    // Tested before the claim, so a refused call leaves the last run's figures as they were.
    if (ThreadHandle()) return StartResult::Busy;
    if (!ClaimMemory(MemoryUser::Test)) return StartResult::PassRunning;
    m_bytes = bytes;
    m_config = config;
    // A control has no way to withdraw a cancel, so each run needs a new one. References from
    // Progress() end with the object replaced below.
    m_control = std::make_unique<CMemTestControl>();
    m_progress = std::make_unique<MemTestProgress>();
    m_result = {};
    m_area = {};
    m_startTick = GetTickCount64();
    if (!Start()) {
        // Run releases the claim at its end; without a thread it has to happen here.
        ReleaseMemory(MemoryUser::Test);
        return StartResult::Busy;
    }
    return StartResult::Started;
}

void CMemTestWorker::Stop() {
    RequestCancel();
    // RunMemTest is handed only m_control, so the base class's request alone would not reach it.
    m_control->Cancel();
}

void CMemTestWorker::SetPaused(bool paused) {
    CWorkerThread::SetPaused(paused);
    m_control->SetPaused(paused);
}

uint32_t CMemTestWorker::Run() {
    {
        CMemTestMemory memory(m_bytes);
        m_area.requestedBytes = m_bytes;
        m_area.testedBytes = memory.Words() ? memory.Bytes() : 0;
        m_area.locked = memory.Locked();
        if (memory.Words()) {
            CKeepTesting awake;
            m_result = RunMemTest(memory.Words(), memory.WordCount(), m_config, *m_control, m_progress.get());
        } else {
            m_result.passesRequested = m_config.passes;
        }
    }  // memory back to the system before anyone hears of the end
    ReleaseMemory(MemoryUser::Test);
    if (m_notify) PostMessageW(m_notify, m_doneMessage, 0, 0);
    return 0;
}
