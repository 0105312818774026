#include "engine/block_sweeper.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "engine/sweep.h"

CBlockSweeper::CBlockSweeper(IPassHost& host, unsigned helpers, size_t blockWords, size_t sliceWords)
    : m_host(host),
      m_pool(helpers, [&host] { host.OnHelperStart(); }),
      m_blockWords(blockWords),
      m_sliceWords(std::max<size_t>(sliceWords, 1)),
      m_slices((blockWords + m_sliceWords - 1) / m_sliceWords) {}

bool CBlockSweeper::Write(uint32_t* words, uint32_t pattern) {
    return Sweep(
        [&](size_t at, size_t n) {
            WriteSweep(words + at, n, pattern);
            return uint64_t{0};
        },
        nullptr);
}

bool CBlockSweeper::Verify(const uint32_t* words, uint32_t pattern, uint64_t& bad) {
    return Sweep([&](size_t at, size_t n) { return VerifySweep(words + at, n, pattern); }, &bad);
}

template <class Fn>
bool CBlockSweeper::Sweep(Fn&& fn, uint64_t* bad) {
    // Each part starts on its own run of consecutive slices; one that is done
    // early takes the slices still unclaimed in the runs after it, so a part
    // that is slowed down (a busy core, slower page faults) does not hold up
    // the block. Every slice is claimed exactly once through its run's cursor.
    const unsigned parts = m_pool.Parts();
    std::vector<std::atomic<size_t>> next(parts);
    std::vector<size_t> end(parts);
    for (unsigned k = 0; k < parts; ++k) {
        const SliceRun run = SlicesOfPart(m_slices, parts, k);
        next[k].store(run.first, std::memory_order_relaxed);
        end[k] = run.first + run.count;
    }
    std::atomic<uint64_t> found{0};
    std::atomic<bool> cancelled{false};
    m_pool.RunOnAll([&](unsigned k) {
        uint64_t mine = 0;
        for (unsigned i = 0; i < parts && !cancelled.load(std::memory_order_relaxed); ++i) {
            const unsigned run = (k + i) % parts;
            for (;;) {
                const size_t s = next[run].fetch_add(1, std::memory_order_relaxed);
                if (s >= end[run]) break;
                m_host.WaitWhilePaused();
                if (m_host.CancelRequested()) {
                    cancelled = true;
                    break;
                }
                const size_t at = s * m_sliceWords;
                mine += fn(at, std::min(m_sliceWords, m_blockWords - at));
            }
        }
        found += mine;
    });
    if (cancelled) return false;
    if (bad) *bad += found;
    return true;
}
