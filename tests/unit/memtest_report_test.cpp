/*
 * Checks what is told about a memory test: verdict and exit code, report text, size limits, the
 * claim on memory and the progress line. The verdict cases fill in their results by hand, while
 * the report test runs RunMemTest with one planted fault and reads the text made from that result.
 * The claim outlives a single call, so its test has to leave it free.
 */
#include <gtest/gtest.h>

#include "memtest/memtest_fault.h"
#include "memtest/memory_claim.h"
#include "memtest/memtest_progress_text.h"
#include "memtest/memtest_report.h"
#include "memtest/memtest_size.h"

namespace {
// Errors, cancellation and the rest keep their defaults; 0 passes requested stands for a run until
// stopped.
MemTestResult Clean(unsigned requested, unsigned done) {
    MemTestResult r;
    r.passesRequested = requested;
    r.passesDone = done;
    r.patterns = MemTestSetPatterns(MemTestSet::Quick);
    return r;
}
}  // namespace

// Only a locked, complete, error-free run is a pass; everything else says why
// and exits with memtester's bits.
TEST(MemTestReport, VerdictAndExitCode) {
    const MemTestArea locked{1 << 20, 1 << 20, true}, unlocked{1 << 20, 1 << 20, false}, none{1 << 20, 0, false};
    MemTestResult cancelled = Clean(3, 1);
    cancelled.cancelled = true;
    MemTestResult stuck = Clean(1, 1), other = Clean(1, 1), both = Clean(1, 1);
    stuck.errorCount = 1;
    stuck.perPattern[static_cast<size_t>(MemPattern::StuckAddress)].errors = 1;
    other.errorCount = 2;
    other.perPattern[static_cast<size_t>(MemPattern::WalkingOnes)].errors = 2;
    both.errorCount = 2;
    both.perPattern[static_cast<size_t>(MemPattern::StuckAddress)].errors = 1;
    both.perPattern[static_cast<size_t>(MemPattern::RandomValue)].errors = 1;
    struct Case {
        const char* name;
        MemTestArea area;
        MemTestResult r;
        MemVerdict verdict;
        int exit;
    };
    // Exit codes add up: 1 for not locked or not completed, 2 for stuck address errors, 4 for
    // errors of other patterns. Unlocked with other errors is 1 + 4 = 5, both kinds are 2 + 4 = 6.
    const Case cases[] = {
        {"clean and locked", locked, Clean(2, 2), MemVerdict::Passed, 0},
        {"until stopped, one pass done", locked, Clean(0, 1), MemVerdict::Passed, 0},
        {"clean but not locked", unlocked, Clean(1, 1), MemVerdict::NotLocked, 1},
        {"cancelled", locked, cancelled, MemVerdict::Cancelled, 1},
        {"no pass completed", locked, Clean(0, 0), MemVerdict::Cancelled, 1},
        {"not allocated", none, Clean(1, 0), MemVerdict::NotAllocated, 1},
        {"stuck address errors", locked, stuck, MemVerdict::Failed, 2},
        {"other errors, unlocked", unlocked, other, MemVerdict::Failed, 5},
        {"both kinds", locked, both, MemVerdict::Failed, 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MemTestVerdictOf(c.area, c.r), c.verdict) << c.name;
        EXPECT_EQ(MemTestExitCode(c.area, c.r), c.exit) << c.name;
    }
}

// A real failing run: the text names the seed, the lock state and each error
// with its offset, words, bits, pattern, pass and thread.
TEST(MemTestReport, TextNamesEverythingNeededToReplay) {
    std::vector<uint64_t> area(4096);
    CMemFaultPlan plan;
    // Word 1001 lies at byte 1001 * 8 = 8008, or 0x1f48, and bit 5 is mask 0x20. Slices hold 512
    // words, so it falls in slice 1 of 8, which thread 0 owns.
    plan.Stick(1001, 5, false);
    MemTestConfig cfg;
    cfg.patterns = {MemPattern::SolidBits};
    cfg.threads = 2;
    cfg.seed = 0xABCDEF;
    cfg.sliceBytes = 4096;
    cfg.faults = &plan;
    CMemTestControl control;
    const MemTestResult r = RunMemTest(area.data(), area.size(), cfg, control);
    // Held at 0, the bit fails only in rounds that write a 1 there, which are 32 here.
    ASSERT_EQ(r.errorCount, 32u);
    const std::u16string text = MemTestReportText({8 << 20, area.size() * 8, false}, cfg, r, nullptr);
    for (const char16_t* part : {u"Errors found: 32", u"NOT LOCKED", u"Seed: 0x0000000000abcdef",
                                 u"could not be locked", u"Solid Bits            32",
                                 u"0x0000000000001f48  0xffffffffffffffff  0xffffffffffffffdf  0x0000000000000020  Solid Bits  1  0  "})
        EXPECT_NE(text.find(part), std::u16string::npos) << std::string(part, part + std::char_traits<char16_t>::length(part));
}

TEST(MemTestSize, DefaultMaximumAndClamp) {
    constexpr uint64_t G = uint64_t{1} << 30, M = uint64_t{1} << 20;
    struct Case {
        const char* name;
        MemTestRoom room;
        uint64_t requested, defaultMB, maxMB, clamped;
    };
    // The rows fit these rules: the default is available memory less 1024 MB, the maximum is
    // available less 256, both stay within commit less 512, and neither falls below 0. So 2 GB of
    // commit gives 2048 - 512 = 1536, and 800 MB available gives 544 at most.
    const Case cases[] = {
        {"plenty", {16 * G, 32 * G}, 0, 15 * 1024, 16 * 1024 - 256, 15 * 1024},
        {"request above the maximum", {16 * G, 32 * G}, 20000, 15 * 1024, 16 * 1024 - 256, 16 * 1024 - 256},
        {"commit nearly exhausted", {16 * G, 2 * G}, 0, 1536, 1536, 1536},
        {"less than 1 GB available", {800 * M, 32 * G}, 0, 0, 544, 1},
        {"no room at all", {200 * M, 32 * G}, 100, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MemTestDefaultMB(c.room), c.defaultMB) << c.name;
        EXPECT_EQ(MemTestMaxMB(c.room), c.maxMB) << c.name;
        // A request of 0 takes the default. With default 0 but room for 544 the result is still 1;
        // with no room it is 0 even for a request of 100.
        EXPECT_EQ(MemTestClampMB(c.requested, c.room), c.clamped) << c.name;
    }
}

TEST(MemoryClaim, PassAndTestExcludeEachOther) {
    ASSERT_EQ(MemoryHolder(), MemoryUser::None);
    EXPECT_TRUE(ClaimMemory(MemoryUser::Test));
    EXPECT_FALSE(ClaimMemory(MemoryUser::Pass));
    ReleaseMemory(MemoryUser::Pass);  // not the holder: no effect
    EXPECT_EQ(MemoryHolder(), MemoryUser::Test);
    ReleaseMemory(MemoryUser::Test);
    EXPECT_TRUE(ClaimMemory(MemoryUser::Pass));
    EXPECT_FALSE(ClaimMemory(MemoryUser::Test));
    ReleaseMemory(MemoryUser::Pass);
    EXPECT_EQ(MemoryHolder(), MemoryUser::None);
}

TEST(MemTestProgressText, ShareOfAllPassesAndThroughput) {
    struct Case {
        const char* name;
        unsigned pass, passes;
        uint64_t done, total;
        unsigned permille;
    };
    // Finished passes count in full: (1 + 0.5) of 2 passes is 750 permille. With 0 passes only the
    // current one counts, and a total of 0 gives 0 instead of a division by zero.
    const Case cases[] = {
        {"first pass, half", 1, 2, 50, 100, 250},
        {"second pass, half", 2, 2, 50, 100, 750},
        {"until stopped: the current pass", 7, 0, 30, 100, 300},
        {"before the first figure", 0, 3, 0, 0, 0},
        {"done beyond the total is held", 1, 1, 150, 100, 1000},
    };
    for (const Case& c : cases) {
        MemTestProgress p;
        p.pass = c.pass;
        p.passBytesDone = c.done;
        p.passBytesTotal = c.total;
        p.bytesDone = 3'000'000'000ull;
        p.pattern = static_cast<unsigned>(MemPattern::BitFlip);
        const MemTestProgressView v = MemTestProgressOf(p, c.passes, 1500);
        EXPECT_EQ(v.permille, c.permille) << c.name;
        // 3,000,000,000 bytes in 1500 ms: a megabyte is 10^6 bytes here, not 2^20.
        EXPECT_EQ(v.mbPerSecond, 2000u) << c.name;
    }
    MemTestProgress p;
    p.pass = 2;
    p.passBytesDone = 1;
    p.passBytesTotal = 4;
    p.pattern = static_cast<unsigned>(MemPattern::WalkingOnes);
    p.bytesDone = 10'000'000;
    // (1 + 1/4) of 3 passes is 41.66 %, cut to 41.6 and not rounded; 10,000,000 bytes in 2 s are 5
    // MB/s. Null as the second argument gives the English words.
    EXPECT_EQ(MemTestProgressLine(MemTestProgressOf(p, 3, 2000), nullptr),
              u"Walking Ones  \u00b7  Pass 2/3  \u00b7  41.6 %  \u00b7  2 s  \u00b7  5 MB/s");
}
