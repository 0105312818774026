#include <gtest/gtest.h>

#include "engine/speed_meter.h"
#include "engine_test_util.h"

namespace {
constexpr uint64_t kBlock = 1024000000;
}

TEST(EngineSpeedMeter, OneBlockInHalfASecondIsTwoGB) {
    CSpeedMeter m(EnglishText);
    m.Reset();
    m.Start(10000);
    m.Add(kBlock, 10500);
    EXPECT_EQ(A(m.Text()), "Speed: 2.00 GB / sec.");
}

TEST(EngineSpeedMeter, RunningAverageAndLastInterval) {
    // Not reset between intervals: the average of 500 ms and 1500 ms for two
    // blocks is 2 blocks / 2 s.
    CSpeedMeter avg(EnglishText);
    avg.Reset();
    avg.Start(0);
    avg.Add(kBlock, 500);
    EXPECT_EQ(A(avg.Text()), "Speed: 2.00 GB / sec.");
    avg.Start(1000);
    avg.Add(kBlock, 2500);
    EXPECT_EQ(A(avg.Text()), "Speed: 1.00 GB / sec.");
    EXPECT_EQ(avg.TotalMs(), 2000u);

    // Two equal intervals on an unreset meter still read 2.00.
    CSpeedMeter same(EnglishText);
    same.Reset();
    same.Start(0);
    same.Add(kBlock, 500);
    same.Start(700);
    same.Add(kBlock, 1200);
    EXPECT_EQ(A(same.Text()), "Speed: 2.00 GB / sec.");

    // Reset before every interval: the last interval only.
    CSpeedMeter last(EnglishText);
    last.Reset();
    last.Start(0);
    last.Add(kBlock, 500);
    last.Reset();
    last.Start(1000);
    last.Add(kBlock, 5000);
    EXPECT_EQ(A(last.Text()), "Speed: 0.25 GB / sec.");
}

TEST(EngineSpeedMeter, TickCounterWrapIsHarmless) {
    CSpeedMeter m(EnglishText);
    m.Reset();
    m.Start(0xFFFFFF00u);
    m.Add(kBlock, 0xFFFFFF00u + 500u);  // wraps past zero
    EXPECT_EQ(A(m.Text()), "Speed: 2.00 GB / sec.");
}

TEST(EngineSpeedMeter, TwoDecimalsWithAPoint) {
    CSpeedMeter m(EnglishText);
    m.Reset();
    m.Start(0);
    m.Add(kBlock / 3, 1000);  // 0.3333...
    EXPECT_EQ(A(m.Text()), "Speed: 0.33 GB / sec.");
}
