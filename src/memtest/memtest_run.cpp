/*
 * Runs the patterns over the caller's memory on a pool of threads. For each pass, pattern and
 * round, CRunner::Run calls Round, which picks a generator or an operation and issues write,
 * modify and verify phases one after another. Phase splits the area into slices, and each thread
 * works through its own run of them, checking for pause and stop before every slice. Mismatches
 * reach Bad from the workers, which share the result under a mutex. The words are expected to
 * change only through these phases and the fault hook between them.
 */
#include "memtest/memtest_run.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/sweep_pool.h"
#include "memtest/memtest_fault.h"
#include "memtest/memtest_kernels.h"

// The clamp also covers hardware_concurrency returning 0, which the standard allows when the count
// is unknown.
unsigned MemTestThreads(unsigned requested, unsigned logicalProcessors) {
    const unsigned n = requested ? requested : logicalProcessors;
    return std::clamp(n, 1u, kMemTestMaxThreads);
}

// The flag changes under the mutex so that a waiter cannot test its condition, miss the change and
// then sleep through the notification. SetPaused follows the same rule.
void CMemTestControl::Cancel() {
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_cancel = true;
    }
    m_cv.notify_all();
}

void CMemTestControl::SetPaused(bool paused) {
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_pause = paused;
    }
    m_cv.notify_all();
}

// Returns false only when cancelled. The first line avoids the mutex in the normal case, since
// every worker comes through here before each slice.
bool CMemTestControl::WaitWhilePaused() {
    if (!m_pause.load(std::memory_order_relaxed)) return !Cancelled();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [this] { return !m_pause || m_cancel; });
    return !m_cancel;
}

// Time spent paused does not count: with 1000 ms asked and a pause after 400, the remaining 600
// run after the resume. Returns true once the time is used up and false on a cancel, which also
// ends a pause.
bool CMemTestControl::Wait(uint32_t ms) {
    auto left = std::chrono::milliseconds(ms);
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_cancel) {
        if (m_pause) {
            m_cv.wait(lock, [this] { return !m_pause || m_cancel; });
            continue;
        }
        if (left.count() <= 0) return true;
        const auto start = std::chrono::steady_clock::now();
        m_cv.wait_for(lock, left, [this] { return m_pause || m_cancel; });
        left -= std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    }
    return false;
}

namespace {

uint64_t SteadyNs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Bytes a round moves per word: written and read, or for the compare
// patterns read and rewritten in place and read again.
uint64_t BytesPerWord(MemPattern p) { return MemPatternModifies(p) ? 24 : 16; }

class CRunner {
public:
    // A slice holds at least one word, so the slice count never divides by zero, and that count
    // rounds up: 1000 words in slices of 300 make 4, the last with 100. m_sliceWords has to stay
    // declared before m_slices, because members are initialised in declaration order. Config is
    // held by reference and must outlive the runner.
    CRunner(uint64_t* words, size_t count, const MemTestConfig& config, CMemTestControl& control,
            MemTestProgress* progress)
        : m_words(words),
          m_count(count),
          m_cfg(config),
          m_control(control),
          m_progress(progress ? progress : &m_ownProgress),
          m_now(config.nowNs ? config.nowNs : std::function<uint64_t()>(SteadyNs)),
          m_sliceWords(std::max<size_t>(1, config.sliceBytes / sizeof(uint64_t))),
          m_slices((count + m_sliceWords - 1) / m_sliceWords),
          m_pool(MemTestThreads(config.threads, std::thread::hardware_concurrency()) - 1, config.onThreadStart) {}

    MemTestResult Run();

private:
    template <class Kernel>
    void Phase(uint64_t bytesPerWord, Kernel&& kernel);
    void Seam(MemStage stage);
    bool Stopped() const { return m_control.Cancelled() || m_stop.load(std::memory_order_relaxed); }
    void Round(MemPattern p, unsigned pass, unsigned round);
    template <class Gen>
    void Verify(Gen g);
    template <class Gen>
    void WriteVerify(Gen g);
    void ModifyVerify(MemOp op, uint64_t seed, uint64_t q);
    template <class T>
    void NarrowVerify(uint64_t seed, unsigned round);
    void Bad(unsigned thread, size_t index, uint64_t expected, uint64_t actual);

    uint64_t* m_words;
    size_t m_count;
    const MemTestConfig& m_cfg;
    CMemTestControl& m_control;
    MemTestProgress m_ownProgress;
    MemTestProgress* m_progress;
    // Bad calls this from several workers at once, so a clock supplied through the config has to
    // allow concurrent calls.
    std::function<uint64_t()> m_now;
    size_t m_sliceWords;
    size_t m_slices;
    CSweepPool m_pool;
    // Set by stopAtFirstError and never cleared, separate from the control's cancel flag so that
    // the result can tell the two apart.
    std::atomic<bool> m_stop{false};
    std::array<std::atomic<uint64_t>, kMemPatternCount> m_patternErrors{};
    std::mutex m_errMutex;
    MemTestResult m_result;
    uint64_t m_start = 0;
    // Written only between phases and read by the workers in Bad without a lock, so it must not
    // change while a phase runs.
    MemMoment m_moment;
    MemChain m_chain;  // what the area holds when it came from random words
};

// Runs the kernel over the whole area, one slice [a, b) at a time, and relies on RunOnAll
// returning only when every part has finished. A stop can leave the area half written; the check
// at the top then skips the following verify phase, so unwritten words are not reported as errors.
template <class Kernel>
void CRunner::Phase(uint64_t bytesPerWord, Kernel&& kernel) {
    if (Stopped()) return;
    const unsigned parts = m_pool.Parts();
    m_pool.RunOnAll([&](unsigned k) {
        const SliceRun run = SlicesOfPart(m_slices, parts, k);
        for (size_t s = run.first; s < run.first + run.count; ++s) {
            if (!m_control.WaitWhilePaused() || m_stop.load(std::memory_order_relaxed)) return;
            const size_t a = s * m_sliceWords, b = std::min(m_count, a + m_sliceWords);
            kernel(a, b, k);
            const uint64_t bytes = (b - a) * bytesPerWord;
            m_progress->passBytesDone.fetch_add(bytes, std::memory_order_relaxed);
            m_progress->bytesDone.fetch_add(bytes, std::memory_order_relaxed);
        }
    });
}

// Lets the configured fault hook at the whole area between two phases, when no kernel is working
// on it.
void CRunner::Seam(MemStage stage) {
    if (!m_cfg.faults || Stopped()) return;
    m_moment.stage = stage;
    m_cfg.faults->At(m_moment, m_words, m_count);
}

// Counts every mismatch but records only the first maxRecords. The mask shows the differing bits:
// expected 0xFF and actual 0xFB give 0x04.
void CRunner::Bad(unsigned thread, size_t index, uint64_t expected, uint64_t actual) {
    const uint64_t now = m_now() - m_start;
    const MemPattern p = m_moment.pattern;
    m_patternErrors[static_cast<size_t>(p)].fetch_add(1, std::memory_order_relaxed);
    m_progress->errors.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard<std::mutex> g(m_errMutex);
    ++m_result.errorCount;
    if (!m_result.hasFirstError) {
        m_result.hasFirstError = true;
        m_result.firstErrorNs = now;
    }
    if (m_result.errors.size() < m_cfg.maxRecords) {
        MemTestError e;
        e.offset = static_cast<uint64_t>(index) * sizeof(uint64_t);
        e.expected = expected;
        e.actual = actual;
        e.mask = expected ^ actual;
        e.pattern = p;
        e.pass = m_moment.pass;
        e.round = m_moment.round;
        e.thread = thread;
        e.elapsedNs = now;
        m_result.errors.push_back(e);
    }
    // Workers look at m_stop only between slices, so the current slice is still verified to its
    // end and errorCount may exceed 1.
    if (m_cfg.stopAtFirstError) {
        m_result.stoppedAtError = true;
        m_stop = true;
    }
}

template <class Gen>
void CRunner::Verify(Gen g) {
    Seam(MemStage::BeforeVerify);
    Phase(8, [&](size_t a, size_t b, unsigned k) {
        MemVerify(m_words, a, b, g, [&](size_t i, uint64_t x, uint64_t v) { Bad(k, i, x, v); });
    });
}

template <class Gen>
void CRunner::WriteVerify(Gen g) {
    Phase(8, [&](size_t a, size_t b, unsigned) { MemFill(m_words, a, b, g); });
    Seam(MemStage::AfterWrite);
    // The area rests untouched for fadeMs between writing and reading. Wait returns false only on
    // a cancel, and then there is nothing left to verify.
    if (m_moment.pattern == MemPattern::BitFade && !Stopped() && !m_control.Wait(m_cfg.fadeMs)) return;
    Verify(g);
}

// Like memtester, the operation is applied to what the previous pattern left
// (random values, or the compare rounds since); only when the area holds
// something else is it filled with random words first (not counted as work).
void CRunner::ModifyVerify(MemOp op, uint64_t seed, uint64_t q) {
    // A full chain has no room for another step, so it also forces a refill. That fill counts 0
    // bytes because the pass total does not include it.
    if (!m_chain.valid || m_chain.steps == MemChain::kMaxSteps) {
        const RandGen rnd{seed};
        Phase(0, [&](size_t a, size_t b, unsigned) { MemFill(m_words, a, b, rnd); });
        Seam(MemStage::AfterWrite);
        m_chain = MemChain{};
        m_chain.valid = true;
        m_chain.rnd = rnd;
    }
    const MemStep step(op, q);
    Phase(16, [&](size_t a, size_t b, unsigned) { MemModify(m_words, a, b, step); });
    Seam(MemStage::AfterModify);
    // Appended after the words were changed and before they are verified, so the regenerated
    // values include this step. After an Xor with q1 and a Sub with q2, a word r is expected as (r
    // ^ q1) - q2.
    m_chain.step[m_chain.steps++] = step;
    Seam(MemStage::BeforeVerify);
    Phase(8, [&](size_t a, size_t b, unsigned k) {
        MemVerifyChain(m_words, a, b, m_chain, [&](size_t i, uint64_t x, uint64_t v) { Bad(k, i, x, v); });
    });
}

// Like memtester, one half of the area is written through narrow stores and
// the other through whole words, the halves trading places each round.
template <class T>
void CRunner::NarrowVerify(uint64_t seed, unsigned round) {
    const RandGen rnd{seed};
    const size_t half = m_count / 2;
    Phase(8, [&](size_t a, size_t b, unsigned) {
        // Splits a slice at the middle of the area: with half = 500, slice 300..600 splits at 500,
        // while 600..900 gives mid = 600 and an empty first part.
        const size_t mid = std::clamp(half, a, b);
        if (round % 2 == 0) {
            MemFillNarrow<T>(m_words, a, mid, rnd);
            MemFill(m_words, mid, b, rnd);
        } else {
            MemFill(m_words, a, mid, rnd);
            MemFillNarrow<T>(m_words, mid, b, rnd);
        }
    });
    Seam(MemStage::AfterWrite);
    Verify(rnd);
}

void CRunner::Round(MemPattern p, unsigned pass, unsigned round) {
    m_moment = {p, pass, round, MemStage::AfterWrite};
    const uint64_t rs = MemRoundSeed(m_result.seed, p, pass, round);
    const uint64_t q = MemRoundOperand(p, rs, round);
    // Any other pattern overwrites the area, so the chain no longer describes it.
    if (!MemPatternModifies(p)) m_chain.valid = false;
    switch (p) {
        case MemPattern::StuckAddress: WriteVerify(AddrGen{round}); break;
        case MemPattern::RandomValue: WriteVerify(RandGen{rs}); break;
        case MemPattern::CompareXor: ModifyVerify(MemOp::Xor, rs, q); break;
        case MemPattern::CompareSub: ModifyVerify(MemOp::Sub, rs, q); break;
        case MemPattern::CompareMul: ModifyVerify(MemOp::Mul, rs, q); break;
        case MemPattern::CompareDiv: ModifyVerify(MemOp::Div, rs, q); break;
        case MemPattern::CompareOr: ModifyVerify(MemOp::Or, rs, q); break;
        case MemPattern::CompareAnd: ModifyVerify(MemOp::And, rs, q); break;
        case MemPattern::SequentialIncrement: WriteVerify(IncGen{q}); break;
        case MemPattern::BlockSequential:
        case MemPattern::BitFade: WriteVerify(ConstGen{q}); break;
        case MemPattern::Writes8: NarrowVerify<uint8_t>(rs, round); break;
        case MemPattern::Writes16: NarrowVerify<uint16_t>(rs, round); break;
        default: WriteVerify(AltGen{q}); break;
    }
    // These rounds leave plain random words from rs behind, so a compare pattern that follows can
    // start from them without a fill of its own.
    if (p == MemPattern::RandomValue || p == MemPattern::Writes8 || p == MemPattern::Writes16) {
        m_chain = MemChain{};
        m_chain.valid = true;
        m_chain.rnd = RandGen{rs};
    }
}

MemTestResult CRunner::Run() {
    m_start = m_now();
    MemTestResult& r = m_result;
    // A configured seed of 0 asks for one from the clock; the | 1 keeps the chosen seed from being
    // 0, so entering it again replays the run.
    r.seed = m_cfg.seed ? m_cfg.seed : (MemMix(SteadyNs()) | 1);
    r.threads = m_pool.Parts();
    r.areaBytes = static_cast<uint64_t>(m_count) * sizeof(uint64_t);
    r.passesRequested = m_cfg.passes;
    r.patterns = m_cfg.patterns.empty() ? MemTestSetPatterns(m_cfg.set) : m_cfg.patterns;
    r.errors.reserve(std::min<size_t>(m_cfg.maxRecords, 64));

    uint64_t perPass = 0;
    // BytesPerWord has to equal the sum of the byte counts a round hands to Phase (8 + 8, or 16 +
    // 8 for the compare patterns), or the share done would not end at the total.
    for (MemPattern p : r.patterns) perPass += uint64_t{MemPatternRounds(p)} * m_count * BytesPerWord(p);
    m_progress->passBytesTotal = perPass;

    // With no words and passes at 0, the loop below would spin without testing anything until
    // cancelled.
    if (m_count > 0) {
        for (unsigned pass = 1; m_cfg.passes == 0 || pass <= m_cfg.passes; ++pass) {
            m_progress->pass = pass;
            m_progress->passBytesDone = 0;
            for (MemPattern p : r.patterns) {
                if (Stopped()) break;
                m_progress->pattern = static_cast<unsigned>(p);
                MemPatternStats& st = r.perPattern[static_cast<size_t>(p)];
                const uint64_t t0 = m_now();
                for (unsigned round = 0; round < MemPatternRounds(p) && !Stopped(); ++round) {
                    Round(p, pass, round);
                    // A round cut short is not counted, and a pass with such a round does not
                    // reach passesDone.
                    if (!Stopped()) {
                        ++st.rounds;
                        st.bytes += uint64_t{m_count} * BytesPerWord(p);
                    }
                }
                st.ns += m_now() - t0;
            }
            if (Stopped()) break;
            ++r.passesDone;
        }
    }
    for (size_t i = 0; i < kMemPatternCount; ++i) r.perPattern[i].errors = m_patternErrors[i].load();
    r.cancelled = m_control.Cancelled();
    r.elapsedNs = m_now() - m_start;
    // Nothing here zeroes bytesDone, so the figure covers this run alone only if the caller's
    // progress object came in fresh.
    r.bytesDone = m_progress->bytesDone.load();
    return std::move(m_result);
}

}  // namespace

// Blocks until the run ends. Cancelling and pausing therefore come from another thread through
// control, which has to outlive the call, as do words and progress.
MemTestResult RunMemTest(uint64_t* words, size_t count, const MemTestConfig& config, CMemTestControl& control,
                         MemTestProgress* progress) {
    CRunner runner(words, count, config, control, progress);
    return runner.Run();
}
