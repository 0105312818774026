/*
 * Checks the arithmetic behind the memory figures with fixed inputs, without asking the system.
 * The cases sit where such code tends to break: products beyond 32 bits, truncation just below a
 * whole number, a total of zero, and the ends of the 64-bit ranges.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/mem_status.h"
#include "engine_test_util.h"

TEST(EngineMemStatus, PagesToKBStaysExactAbove4GiB) {
    struct Case { uint64_t pages, pageSize, kb; };
    // The product must be formed before dividing by 1024: 3 * 512 = 1536 gives 1, while 512 / 1024
    // first would give 0.
    const Case cases[] = {
        {0, 4096, 0},
        {1, 4096, 4},
        {1048576, 4096, 4194304},              // exactly 4 GiB
        {1048577, 4096, 4194308},              // one page above
        {16777216, 4096, 67108864},            // 64 GiB
        {3, 512, 1},                           // 1536 bytes, truncated
        {5000000000ull, 65536, 320000000000ull},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PagesToKB(c.pages, c.pageSize), c.kb) << c.pages << " pages of " << c.pageSize;
}

TEST(EngineMemStatus, LoadIsTruncatedNotRounded) {
    struct Case { size_t total, avail; int perMille, percent; };
    // With 1 of 1024 pages free, 1023 * 1000 / 1024 = 999.02 gives 999 and 99 percent, so a full
    // load is shown only when nothing is free.
    const Case cases[] = {
        {1024, 1, 999, 99},
        {1024, 1024, 0, 0},
        {1024, 0, 1000, 100},
        {3, 1, 666, 66},
        {2000, 1001, 499, 49},
        {0, 0, 0, 0},        // failed query: no division by zero
        {100, 150, 0, 0},    // inconsistent figures never go negative
    };
    for (const Case& c : cases) {
        MemStatus s;
        s.PhysicalTotal = c.total;
        s.PhysicalAvailable = c.avail;
        EXPECT_EQ(PhysicalLoadPerMille(s), c.perMille) << c.total << "/" << c.avail;
        EXPECT_EQ(PhysicalLoadPercent(s), c.percent) << c.total << "/" << c.avail;
    }
}

TEST(EngineMemStatus, AvailableBytesMultipliesIn64Bits) {
    MemStatus s;
    s.PhysicalAvailable = 3 * 262144 + 5;  // just over 3 GiB in 4 KiB pages
    s.PageSize = 4096;
    // The result, 3221245952, is beyond the range of a signed 32-bit number.
    EXPECT_EQ(AvailableBytes(s), 3ull * 1073741824 + 5 * 4096);
}

TEST(EngineMemStatus, SnapshotFiguresFromBytes) {
    const uint64_t GiB = 1ull << 30;
    PhysMemSnapshot s = MakePhysMemSnapshot(8 * GiB, 3 * GiB);
    EXPECT_EQ(s.TotalMB, 8192u);
    EXPECT_EQ(s.AvailMB, 3072u);
    // The available share is truncated first: 3 / 8 is 37.5, cut to 37. Truncating the used share
    // instead would give 62.
    EXPECT_EQ(s.UtilizationPercent, 63u);  // 100 - 37

    PhysMemSnapshot partial = MakePhysMemSnapshot((1ull << 20) * 10 + 999999, (1ull << 20) - 1);
    EXPECT_EQ(partial.TotalMB, 10u);   // whole MiB, truncated
    EXPECT_EQ(partial.AvailMB, 0u);

    PhysMemSnapshot failed = MakePhysMemSnapshot(0, 0);
    // A total of zero must give 0, not 100 minus an available share of 0.
    EXPECT_EQ(failed.UtilizationPercent, 0u);
}

TEST(EngineMemStatus, DecimalDigitsOfTheWholeRange) {
    EXPECT_EQ(A(DecimalDigits(0)), "0");
    EXPECT_EQ(A(DecimalDigits(1234567)), "1234567");
    EXPECT_EQ(A(DecimalDigits(UINT64_MAX)), "18446744073709551615");
}

TEST(EngineMemStatus, SignedDecimalOfTheWholeRange) {
    EXPECT_EQ(A(SignedDecimal(0)), "0");
    EXPECT_EQ(A(SignedDecimal(-42)), "-42");
    // The magnitude of INT64_MIN doesn't fit in int64_t, so simply negating the value would
    // overflow.
    EXPECT_EQ(A(SignedDecimal(INT64_MIN)), "-9223372036854775808");
    EXPECT_EQ(A(SignedDecimal(INT64_MAX)), "9223372036854775807");
}
