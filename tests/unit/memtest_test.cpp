#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/sweep_pool.h"
#include "memtest/memtest_fault.h"
#include "memtest/memtest_run.h"
#include "memtest/memtest_values.h"

namespace {
constexpr uint64_t kSeed = 0x1234567887654321ull;
constexpr size_t kSliceWords = 64;
// 24 whole slices and a partial one: 8 threads own three slices each and the
// first of them one more, the partial one.
constexpr size_t kWords = 24 * kSliceWords + 37;

MemTestConfig SmallConfig(unsigned threads, std::vector<MemPattern> patterns) {
    MemTestConfig c;
    c.patterns = std::move(patterns);
    c.threads = threads;
    c.seed = kSeed;
    c.sliceBytes = kSliceWords * sizeof(uint64_t);
    c.fadeMs = 1;
    return c;
}

std::vector<MemPattern> AllPatterns() { return MemTestSetPatterns(MemTestSet::Full); }

unsigned OwnerOf(size_t word, unsigned threads) {
    const size_t slices = (kWords + kSliceWords - 1) / kSliceWords;
    const size_t s = word / kSliceWords;
    for (unsigned k = 0; k < threads; ++k) {
        const SliceRun r = SlicesOfPart(slices, threads, k);
        if (s >= r.first && s < r.first + r.count) return k;
    }
    return ~0u;
}

// A bit that pattern p drives, in some round of pass 1, to the opposite of
// `stuck` at `word` (every pattern drives both values into most bits; random
// ones only into about half of them).
int BitOppositeTo(MemPattern p, size_t word, bool stuck, unsigned from) {
    for (unsigned n = 0; n < 64; ++n) {
        const unsigned bit = (from + n) % 64;
        for (unsigned r = 0; r < MemPatternRounds(p); ++r)
            if (((MemExpectedWord(p, kSeed, 1, r, word) >> bit) & 1) != stuck) return static_cast<int>(bit);
    }
    return -1;
}

std::string Where(MemPattern p, unsigned threads, size_t word, const char* kind) {
    return std::string(MemPatternName(p)) + ", " + std::to_string(threads) + " threads, word " +
           std::to_string(word) + ", " + kind;
}
}  // namespace

TEST(MemTestSets, QuickStandardFull) {
    EXPECT_EQ(MemTestSetPatterns(MemTestSet::Quick),
              (std::vector<MemPattern>{MemPattern::StuckAddress, MemPattern::RandomValue, MemPattern::WalkingOnes,
                                       MemPattern::WalkingZeros}));
    const auto standard = MemTestSetPatterns(MemTestSet::Standard);
    const auto full = MemTestSetPatterns(MemTestSet::Full);
    ASSERT_EQ(standard.size(), 18u);
    ASSERT_EQ(full.size(), 19u);
    EXPECT_EQ(full.back(), MemPattern::BitFade);
    for (MemPattern p : standard) EXPECT_NE(p, MemPattern::BitFade);
    EXPECT_EQ(MemTestThreads(0, 12), 12u);
    EXPECT_EQ(MemTestThreads(0, 0), 1u);
    EXPECT_EQ(MemTestThreads(200, 4), 64u);
}

// Without faults every pattern passes, counts its rounds, and leaves the area
// holding exactly what its last round verified (so the expected words the
// fault tests choose their bits from are the ones really written).
TEST(MemTestRun, CleanAreaPassesAndHoldsTheExpectedWords) {
    for (unsigned threads : {1u, 8u})
        for (MemPattern p : AllPatterns()) {
            std::vector<uint64_t> area(kWords, 0xDEADBEEFull);
            CMemTestControl control;
            const MemTestResult r = RunMemTest(area.data(), area.size(), SmallConfig(threads, {p}), control);
            const std::string where = Where(p, threads, 0, "clean");
            EXPECT_EQ(r.errorCount, 0u) << where;
            EXPECT_EQ(r.passesDone, 1u) << where;
            EXPECT_EQ(r.threads, threads) << where;
            EXPECT_EQ(r.seed, kSeed);
            EXPECT_FALSE(r.cancelled);
            EXPECT_EQ(r.perPattern[static_cast<size_t>(p)].rounds, MemPatternRounds(p)) << where;
            const unsigned last = MemPatternRounds(p) - 1;
            for (size_t i = 0; i < kWords; ++i)
                ASSERT_EQ(area[i], MemExpectedWord(p, kSeed, 1, last, i)) << where << " at " << i;
        }
}

// Each pattern finds a bit stuck at 0, one stuck at 1 and a single flip, at
// the exact offset and bit, reported by the thread that owns the slice.
TEST(MemTestRun, EveryPatternFindsStuckAndFlippedBitsExactly) {
    const size_t words[] = {700, kWords - 4};  // a middle slice (even word), the last, partial one (odd)
    enum Kind { Stuck0, Stuck1, Flip };
    const char* kindName[] = {"stuck at 0", "stuck at 1", "flip"};
    for (unsigned threads : {1u, 8u})
        for (MemPattern p : AllPatterns())
            for (size_t word : words)
                for (Kind kind : {Stuck0, Stuck1, Flip}) {
                    const std::string where = Where(p, threads, word, kindName[kind]);
                    CMemFaultPlan plan;
                    const unsigned lastRound = MemPatternRounds(p) - 1;
                    int bit = static_cast<int>((word * 7 + kind * 19) % 64);
                    if (kind == Flip) {
                        const MemStage stage = MemPatternModifies(p) ? MemStage::AfterModify : MemStage::AfterWrite;
                        plan.Flip(word, static_cast<unsigned>(bit), {p, 1, lastRound, stage});
                    } else {
                        bit = BitOppositeTo(p, word, kind == Stuck1, static_cast<unsigned>(bit));
                        ASSERT_GE(bit, 0) << where;
                        plan.Stick(word, static_cast<unsigned>(bit), kind == Stuck1);
                    }
                    std::vector<uint64_t> area(kWords);
                    MemTestConfig cfg = SmallConfig(threads, {p});
                    cfg.faults = &plan;
                    CMemTestControl control;
                    const MemTestResult r = RunMemTest(area.data(), area.size(), cfg, control);

                    ASSERT_GE(r.errorCount, 1u) << where;
                    EXPECT_EQ(r.perPattern[static_cast<size_t>(p)].errors, r.errorCount) << where;
                    EXPECT_EQ(r.errors.size(), r.errorCount) << where;
                    const uint64_t m = uint64_t{1} << bit;
                    // A stuck bit read back and rewritten by multiplication or
                    // division spreads into other bits; every other pattern
                    // fails in exactly the stuck bit.
                    const bool spreads = kind != Flip && (p == MemPattern::CompareMul || p == MemPattern::CompareDiv);
                    for (const MemTestError& e : r.errors) {
                        EXPECT_EQ(e.offset, word * 8) << where;
                        EXPECT_EQ(e.mask, e.expected ^ e.actual) << where;
                        if (spreads) {
                            EXPECT_NE(e.mask & m, 0u) << where;
                        } else {
                            EXPECT_EQ(e.mask, m) << where;
                        }
                        EXPECT_EQ(e.pattern, p) << where;
                        EXPECT_EQ(e.pass, 1u) << where;
                        EXPECT_EQ(e.thread, OwnerOf(word, threads)) << where;
                        EXPECT_EQ(e.expected, MemExpectedWord(p, kSeed, 1, e.round, word)) << where;
                        if (kind != Flip) {
                            EXPECT_EQ(e.actual & m, kind == Stuck1 ? m : 0u) << where;
                        }
                    }
                    if (kind == Flip) {
                        EXPECT_EQ(plan.PendingFlips(), 0u) << where;
                        ASSERT_EQ(r.errorCount, 1u) << where;
                        EXPECT_EQ(r.errors[0].round, lastRound) << where;
                    }
                }
}

// The round's division is a multiply and shifts: equal to the divide for
// every divisor shape (1, powers of two, odd, the largest) and dividends at
// the edges and at random.
TEST(MemTestKernels, DividerMatchesDivision) {
    std::vector<uint64_t> divisors;
    for (uint64_t d = 1; d <= 300; ++d) divisors.push_back(d);
    for (unsigned b = 8; b < 64; ++b) divisors.insert(divisors.end(), {uint64_t{1} << b, (uint64_t{1} << b) + 1,
                                                                     (uint64_t{1} << b) - 1});
    divisors.push_back(~uint64_t{0});
    const RandGen rnd{kSeed};
    for (uint64_t d : divisors) {
        const MemDivider div(d);
        const uint64_t edges[] = {0, 1, d - 1, d, d + 1, 2 * d - 1, ~uint64_t{0}, ~uint64_t{0} - 1, uint64_t{1} << 63};
        for (uint64_t n : edges) ASSERT_EQ(div(n), n / d) << n << " / " << d;
        for (size_t i = 0; i < 2000; ++i) {
            const uint64_t n = rnd(i + d * 4096) >> (i % 64);
            ASSERT_EQ(div(n), n / d) << n << " / " << d;
        }
    }
}

namespace {
// Random Value and the compare patterns in memtester's order, and what each
// leaves in a word: the operation applied to the previous pattern's word.
const std::vector<MemPattern> kChain = {MemPattern::RandomValue, MemPattern::CompareXor, MemPattern::CompareSub,
                                        MemPattern::CompareMul,  MemPattern::CompareDiv, MemPattern::CompareOr,
                                        MemPattern::CompareAnd};
std::vector<uint64_t> ChainWords(size_t word) {
    std::vector<uint64_t> out{MemExpectedWord(MemPattern::RandomValue, kSeed, 1, 0, word)};
    for (size_t k = 1; k < kChain.size(); ++k) {
        const MemPattern p = kChain[k];
        const uint64_t q = MemRoundOperand(p, MemRoundSeed(kSeed, p, 1, 0), 0);
        const auto op = static_cast<MemOp>(static_cast<unsigned>(p) - static_cast<unsigned>(MemPattern::CompareXor));
        out.push_back(MemApply(op, out.back(), q));
    }
    return out;
}
size_t IndexIn(const std::vector<MemPattern>& v, MemPattern p) {
    return static_cast<size_t>(std::find(v.begin(), v.end(), p) - v.begin());
}
}  // namespace

// The compare patterns rewrite what the previous pattern left, without a
// fill of their own: a clean run leaves the chained words; a stuck bit is
// reported by every pattern that expects the other value there, with that
// pattern's exact expected word; a flip is reported once (the verify puts the
// expected word back), by the pattern it happened in.
TEST(MemTestRun, ComparePatternsWorkOnWhatThePreviousOneLeft) {
    const size_t stuckWord = 700, flipWord = kWords - 4;
    for (unsigned threads : {1u, 8u}) {
        {
            std::vector<uint64_t> area(kWords, 0xDEADBEEFull);
            CMemTestControl control;
            const MemTestResult r = RunMemTest(area.data(), area.size(), SmallConfig(threads, kChain), control);
            EXPECT_EQ(r.errorCount, 0u);
            for (size_t i = 0; i < kWords; ++i) ASSERT_EQ(area[i], ChainWords(i).back()) << threads << " at " << i;
        }
        const std::vector<uint64_t> stuckWords = ChainWords(stuckWord), flipWords = ChainWords(flipWord);
        const unsigned bit = 13, flipBit = 41;
        CMemFaultPlan plan;
        plan.Stick(stuckWord, bit, true);
        plan.Flip(flipWord, flipBit, {MemPattern::CompareSub, 1, 0, MemStage::AfterModify});
        std::vector<uint64_t> area(kWords);
        MemTestConfig cfg = SmallConfig(threads, kChain);
        cfg.faults = &plan;
        CMemTestControl control;
        const MemTestResult r = RunMemTest(area.data(), area.size(), cfg, control);

        size_t expectStuck = 0;
        for (uint64_t w : stuckWords) expectStuck += ((w >> bit) & 1) == 0;
        ASSERT_GT(expectStuck, 1u);
        EXPECT_EQ(r.errorCount, expectStuck + 1) << threads;
        ASSERT_EQ(r.errors.size(), r.errorCount);
        EXPECT_EQ(plan.PendingFlips(), 0u);
        size_t flips = 0;
        for (const MemTestError& e : r.errors) {
            const size_t k = IndexIn(kChain, e.pattern);
            ASSERT_LT(k, kChain.size());
            if (e.offset == flipWord * 8) {
                ++flips;
                EXPECT_EQ(e.pattern, MemPattern::CompareSub);
                EXPECT_EQ(e.expected, flipWords[k]);
                EXPECT_EQ(e.mask, uint64_t{1} << flipBit);
                EXPECT_EQ(e.thread, OwnerOf(flipWord, threads));
            } else {
                EXPECT_EQ(e.offset, stuckWord * 8);
                EXPECT_EQ(e.expected, stuckWords[k]) << MemPatternName(e.pattern);
                EXPECT_EQ(e.mask, uint64_t{1} << bit) << MemPatternName(e.pattern);
                EXPECT_EQ(e.actual, e.expected | e.mask);
            }
        }
        EXPECT_EQ(flips, 1u);
    }
}

// Stop at first error ends the run at the slice that found it; otherwise every
// error of every pass is counted, and only the first maxRecords are kept.
TEST(MemTestRun, StopAtFirstErrorAndRecordLimit) {
    CMemFaultPlan plan;
    for (size_t w : {10u, 300u, 900u, 1500u}) plan.Stick(w, 3, true);
    uint64_t clock = 0;
    for (bool stop : {true, false}) {
        std::vector<uint64_t> area(kWords);
        MemTestConfig cfg = SmallConfig(1, {MemPattern::SolidBits, MemPattern::Checkerboard});
        cfg.faults = &plan;
        cfg.passes = 2;
        cfg.stopAtFirstError = stop;
        cfg.maxRecords = 5;
        cfg.nowNs = [&clock] { return clock += 1000; };
        CMemTestControl control;
        const MemTestResult r = RunMemTest(area.data(), area.size(), cfg, control);
        ASSERT_TRUE(r.hasFirstError);
        EXPECT_EQ(r.firstErrorNs, r.errors[0].elapsedNs);
        EXPECT_GT(r.firstErrorNs, 0u);
        EXPECT_FALSE(r.cancelled);
        if (stop) {
            EXPECT_TRUE(r.stoppedAtError);
            EXPECT_EQ(r.passesDone, 0u);
            EXPECT_EQ(r.errors[0].offset, 10u * 8);
            EXPECT_EQ(r.perPattern[static_cast<size_t>(MemPattern::Checkerboard)].rounds, 0u);
            EXPECT_LE(r.errorCount, 4u);  // the single slice's and no further
        } else {
            EXPECT_FALSE(r.stoppedAtError);
            EXPECT_EQ(r.passesDone, 2u);
            // Each word fails in every round where the pattern writes a 0 there: half of them.
            EXPECT_EQ(r.perPattern[static_cast<size_t>(MemPattern::SolidBits)].errors, 4u * 32 * 2);
            EXPECT_EQ(r.perPattern[static_cast<size_t>(MemPattern::Checkerboard)].errors, 4u * 32 * 2);
            EXPECT_EQ(r.errorCount, 4u * 64 * 2);
            EXPECT_EQ(r.errors.size(), 5u);
        }
    }
}

namespace {
// Calls act at one moment of the run.
class CAtMoment : public IMemFaultSeam {
public:
    CAtMoment(MemMoment when, std::function<void()> act) : m_when(when), m_act(std::move(act)) {}
    void At(const MemMoment& m, uint64_t*, size_t) override {
        if (m == m_when) m_act();
    }

private:
    MemMoment m_when;
    std::function<void()> m_act;
};
}  // namespace

TEST(MemTestRun, CancelEndsWithinTheRoundAndIsReported) {
    for (unsigned threads : {1u, 8u}) {
        CMemTestControl control;
        CAtMoment seam({MemPattern::Checkerboard, 1, 3, MemStage::AfterWrite}, [&] { control.Cancel(); });
        std::vector<uint64_t> area(kWords);
        MemTestConfig cfg = SmallConfig(threads, {});
        cfg.set = MemTestSet::Standard;
        cfg.passes = 0;  // until stopped
        cfg.faults = &seam;
        const MemTestResult r = RunMemTest(area.data(), area.size(), cfg, control);
        EXPECT_TRUE(r.cancelled);
        EXPECT_EQ(r.passesDone, 0u);
        EXPECT_EQ(r.errorCount, 0u);
        EXPECT_EQ(r.perPattern[static_cast<size_t>(MemPattern::Checkerboard)].rounds, 3u);
        EXPECT_EQ(r.perPattern[static_cast<size_t>(MemPattern::BitSpread)].rounds, 0u);
    }
}

TEST(MemTestRun, PauseHoldsEveryThreadUntilResumed) {
    CMemTestControl control;
    MemTestProgress progress;
    std::thread resumer;
    std::atomic<uint64_t> during1{0}, during2{0};
    CAtMoment seam({MemPattern::SolidBits, 1, 0, MemStage::AfterWrite}, [&] {
        control.SetPaused(true);
        resumer = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            during1 = progress.bytesDone.load();
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            during2 = progress.bytesDone.load();
            control.SetPaused(false);
        });
    });
    std::vector<uint64_t> area(kWords);
    MemTestConfig cfg = SmallConfig(8, {MemPattern::SolidBits});
    cfg.faults = &seam;
    const MemTestResult r = RunMemTest(area.data(), area.size(), cfg, control, &progress);
    resumer.join();
    EXPECT_EQ(during1.load(), during2.load());
    EXPECT_EQ(during1.load(), kWords * 8);  // the first round's writes, nothing after
    EXPECT_EQ(r.passesDone, 1u);
    EXPECT_EQ(r.errorCount, 0u);
}
