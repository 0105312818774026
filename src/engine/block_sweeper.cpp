#include "engine/block_sweeper.h"

#include <algorithm>
#include <atomic>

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
    std::atomic<uint64_t> found{0};
    std::atomic<bool> cancelled{false};
    m_pool.RunOnAll([&](unsigned k) {
        const SliceRun run = SlicesOfPart(m_slices, m_pool.Parts(), k);
        uint64_t mine = 0;
        for (size_t s = run.first; s < run.first + run.count; ++s) {
            m_host.WaitWhilePaused();
            if (m_host.CancelRequested()) {
                cancelled = true;
                break;
            }
            const size_t at = s * m_sliceWords;
            mine += fn(at, std::min(m_sliceWords, m_blockWords - at));
        }
        found += mine;
    });
    if (cancelled) return false;
    if (bad) *bad += found;
    return true;
}
