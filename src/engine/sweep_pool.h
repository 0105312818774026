#pragma once
// Helper threads for the pass's sweeps. The pool lives for one pass (its
// threads are started once and joined when it goes), never per block: a
// block's sweep is cut into slices and every part (each helper, and the
// calling thread, which would only wait otherwise) starts on its own run of
// consecutive slices.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Helpers for a machine with this many logical processors: one less than
// that (the pass thread sweeps as well), at least 1, at most 16.
unsigned DefaultHelperCount(unsigned logicalProcessors);

// The slices [first, first + count) that part k of `parts` owns when a
// sweep has `slices` slices: consecutive runs, the earlier parts taking one
// more when the slices do not divide evenly.
struct SliceRun {
    size_t first = 0;
    size_t count = 0;
};
SliceRun SlicesOfPart(size_t slices, unsigned parts, unsigned k);

class CSweepPool {
public:
    // Starts `helpers` threads (0 is allowed: everything on the caller).
    // onHelperStart runs first on each new thread (the shell lowers their
    // priority there). A thread that cannot be started leaves the pool smaller.
    explicit CSweepPool(unsigned helpers, std::function<void()> onHelperStart = {});
    ~CSweepPool();
    CSweepPool(const CSweepPool&) = delete;
    CSweepPool& operator=(const CSweepPool&) = delete;

    unsigned Helpers() const { return static_cast<unsigned>(m_threads.size()); }
    // How many parts RunOnAll splits work into: one per helper and the caller's.
    unsigned Parts() const { return Helpers() + 1; }

    // Runs work(k) for k = 0 .. Parts()-1: part k < Helpers() on helper k,
    // the last part on the calling thread. Returns when every part has
    // returned. Only the caller's part may throw (after the helpers are done,
    // the exception goes on); a helper's part must not.
    void RunOnAll(const std::function<void(unsigned)>& work);

    // Helper threads alive in the process, for tests that nothing is left.
    static unsigned LiveHelperThreads();

private:
    void HelperLoop(unsigned k);

    std::mutex m_mutex;
    std::condition_variable m_wake;  // a new round, or the end
    std::condition_variable m_done;  // the last helper finished a round
    const std::function<void(unsigned)>* m_work = nullptr;
    uint64_t m_round = 0;
    unsigned m_pending = 0;
    bool m_quit = false;
    std::function<void()> m_onHelperStart;
    std::vector<std::thread> m_threads;
};
