/*
 * Carries one clean through a worker thread: StartClean stores the request in members, and Run
 * reads them, cleans and posts the report.
 */
#include "reclaim/clean_worker_win.h"

#include "reclaim/clean_run.h"
#include "reclaim/clean_system_win.h"

CCleanWorker::CCleanWorker(SystemFactory factory) : m_factory(std::move(factory)) {
    // A clean is a second at most; the wait covers a slow one.
    waitMs = 10000;
}

// Called here because the members Run reads are gone by the time the base destructor runs.
CCleanWorker::~CCleanWorker() { EndThread(); }

bool CCleanWorker::StartClean(HWND notify, AreaMask areas, const CleanOptions& options, CleanOrigin origin) {
    // Run reads these members without a lock, so they change only while no thread exists.
    if (Busy()) return false;
    m_notify = notify;
    m_areas = areas;
    m_options = options;
    m_origin = origin;
    return Start();
}

uint32_t CCleanWorker::Run() {
    std::unique_ptr<ICleanSystem> sys = m_factory ? m_factory() : std::make_unique<CSystemClean>();
    auto report = std::make_unique<CleanReport>(RunClean(m_areas, m_options, *sys));
    if (m_notify && PostMessageW(m_notify, kMsgCleanDone, static_cast<WPARAM>(m_origin),
                                 reinterpret_cast<LPARAM>(report.get())))
        report.release();  // the window owns it now
    return 0;
}
