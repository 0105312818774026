/*
 * Keeps helper threads asleep between rounds and shares each round's work between them and the
 * calling thread. RunOnAll publishes the work, the pending count and a new round number under the
 * mutex, wakes the helpers, does its own part and waits for the count to reach zero. There is one
 * slot for the work, so calls must not overlap.
 */
#include "engine/sweep_pool.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>

namespace {
std::atomic<unsigned> g_liveHelpers{0};
}  // namespace

unsigned DefaultHelperCount(unsigned logicalProcessors) {
    if (logicalProcessors <= 2) return 1;
    // One processor is left for the caller, which works too: 8 give 7 helpers, 32 give 16.
    return std::min(logicalProcessors - 1, 16u);
}

SliceRun SlicesOfPart(size_t slices, unsigned parts, unsigned k) {
    if (parts == 0 || k >= parts) return {};
    // The first extra parts take one slice more: 10 slices in 4 parts give counts 3, 3, 2, 2
    // starting at 0, 3, 6, 8.
    const size_t base = slices / parts, extra = slices % parts;
    SliceRun run;
    run.count = base + (k < extra ? 1 : 0);
    run.first = k * base + std::min<size_t>(k, extra);
    return run;
}

CSweepPool::CSweepPool(unsigned helpers, std::function<void()> onHelperStart)
    : m_onHelperStart(std::move(onHelperStart)) {
    m_threads.reserve(helpers);
    for (unsigned k = 0; k < helpers; ++k) {
        try {
            m_threads.emplace_back([this, k] { HelperLoop(k); });
        } catch (const std::system_error&) {
            break;  // fewer helpers; the work is split among those that started
        }
    }
}

CSweepPool::~CSweepPool() {
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads) t.join();
}

unsigned CSweepPool::LiveHelperThreads() { return g_liveHelpers.load(); }

void CSweepPool::RunOnAll(const std::function<void(unsigned)>& work) {
    if (m_threads.empty()) {
        work(0);
        return;
    }
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_work = &work;
        m_pending = static_cast<unsigned>(m_threads.size());
        ++m_round;
    }
    m_wake.notify_all();
    // The caller's own part. The helpers use work until they are done, so
    // even a part that throws waits for them before leaving.
    std::exception_ptr failure;
    try {
        work(Helpers());
    } catch (...) {
        failure = std::current_exception();
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [this] { return m_pending == 0; });
    m_work = nullptr;
    if (failure) std::rethrow_exception(failure);
}

void CSweepPool::HelperLoop(unsigned k) {
    ++g_liveHelpers;
    if (m_onHelperStart) m_onHelperStart();
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // Comparing round numbers lets a helper that reaches this wait after the notification
        // still find its work, and keeps it from running one round twice.
        m_wake.wait(lock, [&] { return m_quit || m_round != seen; });
        if (m_quit) break;
        seen = m_round;
        // The work must not throw on a helper, where nothing catches it and the program would
        // terminate.
        const std::function<void(unsigned)>* work = m_work;
        lock.unlock();
        (*work)(k);
        lock.lock();
        if (--m_pending == 0) m_done.notify_one();
    }
    lock.unlock();
    --g_liveHelpers;
}
