#pragma once
// A thread object for long work away from the GUI thread. A derived class
// supplies Run; the base starts one thread at a time, carries the pause and
// cancel requests, and on destruction gives a running thread a bounded time.
#include <windows.h>

#include <atomic>
#include <cstdint>

class CWorkerThread {
public:
    CWorkerThread();
    virtual ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // The work, called once on the new thread.
    virtual uint32_t Run() { return 0; }

    // Refuses (false, nothing touched) while a thread exists.
    bool Start();

    // Flags: single words, written by one side and read by the other; only
    // the value itself travels, so relaxed order is enough.
    bool IsRunning() const { return m_running.load(std::memory_order_relaxed) != 0; }
    bool CancelRequested() const { return m_cancel.load(std::memory_order_relaxed) != 0; }
    void RequestCancel() { m_cancel.store(1, std::memory_order_relaxed); }
    bool IsPaused() const { return m_paused.load(std::memory_order_relaxed) != 0; }
    void SetPaused(bool paused) { m_paused.store(paused ? 1 : 0, std::memory_order_relaxed); }
    // Clears the paused flag and tells whether it was set.
    bool TakePaused() { return m_paused.exchange(0, std::memory_order_relaxed) != 0; }

    HANDLE ThreadHandle() const { return m_threadHandle.load(std::memory_order_acquire); }
    DWORD ThreadId() const { return m_threadId.load(std::memory_order_relaxed); }
    DWORD CreatorThreadId() const { return m_creatorThreadId; }
    HANDLE CreatorThread() const { return m_creatorThread; }

    uint32_t waitMs = 2000;  // how long destruction waits for a running thread

protected:
    // The destructor's wait: a derived class whose Run uses its own members
    // calls this from its destructor, before those members go.
    void EndThread();

private:
    static DWORD WINAPI StartRoutine(void* self);

    std::atomic<uint32_t> m_paused{0};
    std::atomic<uint32_t> m_cancel{0};
    std::atomic<uint32_t> m_running{0};
    std::atomic<DWORD> m_threadId{0};
    std::atomic<HANDLE> m_threadHandle{nullptr};
    DWORD m_creatorThreadId;
    HANDLE m_creatorThread;
};
