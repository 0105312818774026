#pragma once
// Runs one memory test on a thread of its own: claims the memory from the
// pass, takes and locks the test area, keeps the machine awake, runs the
// patterns, gives everything back and posts `doneMessage` to the window.
#include <windows.h>

#include <memory>

#include "framework/worker_thread_win.h"
#include "memtest/memtest_report.h"
#include "memtest/memtest_run.h"

class CMemTestWorker : public CWorkerThread {
public:
    CMemTestWorker(HWND notify, UINT doneMessage);
    ~CMemTestWorker() override;

    enum class StartResult { Started, PassRunning, Busy };
    StartResult Begin(uint64_t bytes, const MemTestConfig& config);
    void Stop();
    void SetPaused(bool paused);

    // Live figures (any time) and the finished run (after doneMessage).
    const MemTestProgress& Progress() const { return *m_progress; }
    const MemTestResult& Result() const { return m_result; }
    const MemTestArea& Area() const { return m_area; }
    const MemTestConfig& Config() const { return m_config; }
    uint64_t StartTick() const { return m_startTick; }

protected:
    uint32_t Run() override;

private:
    HWND m_notify;
    UINT m_doneMessage;
    uint64_t m_bytes = 0;
    MemTestConfig m_config;
    std::unique_ptr<CMemTestControl> m_control;
    std::unique_ptr<MemTestProgress> m_progress;
    MemTestResult m_result;
    MemTestArea m_area;
    uint64_t m_startTick = 0;
};
