#include "framework/worker_thread_win.h"

CWorkerThread::CWorkerThread() : m_creatorThreadId(GetCurrentThreadId()), m_creatorThread(GetCurrentThread()) {}

CWorkerThread::~CWorkerThread() { EndThread(); }

bool CWorkerThread::Start() {
    if (ThreadHandle()) return false;
    // Created suspended so the handle is stored before the thread can reach
    // its end and take it; otherwise a Run that returns at once would leave
    // a stale handle behind and every later Start would be refused.
    DWORD id = 0;
    HANDLE h = CreateThread(nullptr, 0, StartRoutine, this, CREATE_SUSPENDED, &id);
    if (!h) return false;
    m_threadId.store(id, std::memory_order_relaxed);
    m_threadHandle.store(h, std::memory_order_release);
    ResumeThread(h);
    return true;
}

DWORD WINAPI CWorkerThread::StartRoutine(void* p) {
    auto* self = static_cast<CWorkerThread*>(p);
    self->m_running.store(1, std::memory_order_relaxed);
    uint32_t result = self->Run();
    self->m_running.store(0, std::memory_order_relaxed);
    self->m_cancel.store(0, std::memory_order_relaxed);
    // Whoever takes the handle closes it: this thread, or a destructor that
    // is waiting for it. After this point the object is not touched.
    HANDLE h = self->m_threadHandle.exchange(nullptr, std::memory_order_acq_rel);
    if (h) CloseHandle(h);
    return result;
}

void CWorkerThread::EndThread() {
    HANDLE h = m_threadHandle.exchange(nullptr, std::memory_order_acq_rel);
    if (!h) return;
    if (WaitForSingleObject(h, waitMs) == WAIT_TIMEOUT) TerminateThread(h, 1);
    CloseHandle(h);
}
