#include "engine/pass_worker_win.h"

#include <cstdlib>

#include "engine/mem_status_win.h"
#include "engine/repeat_schedule_win.h"
#include "engine/working_set_run_win.h"
#include "lang/lang_archive.h"

namespace {

class CWorkerPassHost : public IPassHost {
public:
    CWorkerPassHost(CPassWorker& worker, const PassWorkerOptions& options) : m_worker(worker), m_options(options) {}

    void* AllocBlock(size_t bytes) override { return GlobalAlloc(GMEM_FIXED, bytes); }
    void FreeBlock(void* block) override { GlobalFree(block); }
    void QueryMemStatus(MemStatus& out) override {
        if (m_options.memStatus)
            m_options.memStatus(out);
        else
            ::QueryMemStatus(out);
    }
    bool CancelRequested() override { return m_worker.CancelRequested(); }
    void WaitWhilePaused() override { m_worker.WaitWhilePaused(); }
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
    uint32_t TickMs() override { return GetTickCount(); }
    std::u16string FormatCount(uint64_t value) override { return FormatUInt64(value, 0, true); }
    void AfterFill(const std::vector<void*>& blocks) override {
        if (m_options.afterFill) m_options.afterFill(blocks);
    }

private:
    CPassWorker& m_worker;
    const PassWorkerOptions& m_options;
};

}  // namespace

CPassWorker::CPassWorker(IPassView& view, PassWorkerOptions options)
    : m_view(view), m_options(std::move(options)), m_resumed(CreateEventW(nullptr, TRUE, TRUE, nullptr)) {}

CPassWorker::~CPassWorker() {
    EndThread();
    if (m_resumed) CloseHandle(m_resumed);
}

void CPassWorker::StartOrCancelPass() {
    if (IsRunning()) {
        RequestCancel();
        return;
    }
    m_view.SetLogText(u"... ");
    Start();
}

void CPassWorker::TogglePause() {
    if (IsPaused()) {
        // Captions first, then the worker goes on: its next change on screen
        // comes after them.
        m_view.SetPauseButtonText(LangText(kTextPause));
        m_view.EnableStartButton(true);
        SetPaused(false);
        SetEvent(m_resumed);
        return;
    }
    if (!IsRunning()) return;  // the pass has ended; the button is on its way out
    ResetEvent(m_resumed);
    SetPaused(true);
    m_view.EnableStartButton(false);
    m_view.SetPauseButtonText(LangText(kTextResume));
}

void CPassWorker::WaitWhilePaused() {
    // The timeout only guards against a missed wake-up; the event does the work.
    while (IsPaused()) WaitForSingleObject(m_resumed, 100);
}

uint32_t CPassWorker::Run() {
    CWorkerPassHost host(*this, m_options);
    CFillVerifyPass pass(host, m_view, LangText, m_options.config);
    pass.RunPass();
    // A pause that landed after the last check point would leave button 1130
    // disabled with nothing left to resume.
    if (TakePaused()) {
        SetEvent(m_resumed);
        m_view.EnableStartButton(true);
    }
    return 0;
}
