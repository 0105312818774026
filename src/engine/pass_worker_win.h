#pragma once
// The main dialog's worker for the fill-and-verify pass: start or cancel,
// pause and resume from the GUI thread, the pass itself on the worker.
//
// Pause is a flag the pass waits on at its own check points (between 64 MiB
// slices of a block and before every change on screen), not a suspension of
// the thread: a thread suspended wherever it stands may hold the heap lock
// or sit inside a window call, and the GUI thread would then hang on it.
#include <windows.h>

#include <atomic>
#include <functional>
#include <vector>

#include "engine/fill_verify_pass.h"
#include "engine/mem_status.h"
#include "engine/pass_view.h"
#include "framework/worker_thread_win.h"

struct PassWorkerOptions {
    PassConfig config;
    // Where the pass reads the memory figures; QueryMemStatus when empty.
    std::function<void(MemStatus&)> memStatus;
    // Sets the next due time at the start of a pass; the repeat schedule's
    // ScheduleNextPass when empty.
    std::function<void()> scheduleNextPass;
    // Starts the working-set run on the log pane; StartWorkingSetRun when empty.
    std::function<void(ILogSink&)> startWorkingSetRun;
    // Test seam between the write and the verify phase.
    std::function<void(const std::vector<void*>&)> afterFill;
    // Test seam: called at every check point (on the pass thread or a
    // helper) before the pause is looked at.
    std::function<void()> atCheckPoint;
};

class CPassWorker : public CWorkerThread {
public:
    explicit CPassWorker(IPassView& view, PassWorkerOptions options = {});
    ~CPassWorker() override;

    // Button 1130 and the due time: cancels a running pass, else starts one.
    // False when neither happened: the previous pass's thread is still
    // winding down (or no thread could be created).
    bool StartOrCancelPass();
    // Button 1131: pause or resume the running pass. A pause is refused once
    // the pass is past its last check point.
    void TogglePause();

    // Worker side: returns once not paused.
    void WaitWhilePaused();
    // Milliseconds the current pass has spent paused, a pause under way included.
    uint32_t PausedMs() const;
    // Worker side: the pause button is shown, pauses are accepted from now.
    void StartOfCheckPoints();
    // Worker side: no check point follows; lifts a pause that is still set.
    void EndOfCheckPoints();

protected:
    uint32_t Run() override;

private:
    // Lifts a pause left set: the event, then button 1130.
    void LiftPause();

    IPassView& m_view;
    PassWorkerOptions m_options;
    HANDLE m_resumed;  // manual-reset event, set while not paused
    // Makes "accepts a pause" and the paused flag one unit between the GUI
    // thread and the pass's end; never held across a window call to the
    // other thread.
    CRITICAL_SECTION m_pauseLock;
    bool m_acceptsPause = false;
    std::atomic<uint32_t> m_pausedTotalMs{0};
    std::atomic<uint32_t> m_pausedSinceMs{0};
};
