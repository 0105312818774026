#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "mainwnd/graph_geometry.h"

namespace {

void AddAll(CGraphSamples& s, const std::vector<uint32_t>& values) {
    for (uint32_t v : values) s.Add(v);
}

}  // namespace

TEST(GraphSamples, PlottedValue) {
    struct Case {
        const char* name;
        std::vector<uint32_t> samples;
        uint32_t plotted;
    };
    const Case cases[] = {
        {"none", {}, 0},
        {"one", {640}, 640},
        {"mean of three", {100, 200, 600}, 300},
        {"mean truncates", {1, 2}, 1},
        {"ten are averaged", {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, 55},
        {"eleventh is newest", {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 7}, 7},
        {"later newest", {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 900, 12, 431}, 431},
        {"zero newest", {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 900, 0}, 0},
        // Ten samples near the top of the 32-bit range must not wrap the sum.
        {"large mean", std::vector<uint32_t>(10, 0xFFFFFFF0u), 0xFFFFFFF0u},
    };
    for (const Case& c : cases) {
        CGraphSamples s;
        AddAll(s, c.samples);
        EXPECT_EQ(s.CurrentValue(), c.plotted) << c.name;
        EXPECT_EQ(s.Count(), c.samples.size()) << c.name;
    }
}

TEST(GraphSamples, AfterTheEleventhEverySampleIsPlottedAsItArrives) {
    CGraphSamples s;
    for (uint32_t v : {300u, 310u, 320u, 330u, 340u, 350u, 360u, 370u, 380u, 390u}) s.Add(v);
    EXPECT_EQ(s.CurrentValue(), 345u);
    for (uint32_t i = 0; i < 5000; ++i) {
        const uint32_t v = (i * 7919u) % 1001u;
        s.Add(v);
        ASSERT_EQ(s.CurrentValue(), v) << "sample " << i;
    }
}

// One thread adds while another reads: every value read is one that was
// added, never a torn or stale mix (run under the sanitizers).
TEST(GraphSamples, AddingAndReadingOnTwoThreads) {
    CGraphSamples s;
    for (int i = 0; i < 11; ++i) s.Add(1000);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (uint32_t i = 0; i < 200000; ++i) s.Add(1000 + (i % 2) * 1000);
        done = true;
    });
    bool onlyAddedValues = true;
    while (!done) {
        const uint32_t v = s.CurrentValue();
        if (v != 1000 && v != 2000) onlyAddedValues = false;
    }
    writer.join();
    EXPECT_TRUE(onlyAddedValues);
    EXPECT_EQ(s.Count(), 200011u);
    EXPECT_EQ(s.CurrentValue(), 2000u);
}

TEST(GraphGeometry, ValueToY) {
    struct Case {
        int32_t bottom;
        uint32_t value, range;
        int32_t y;
    };
    const Case cases[] = {
        {60, 500, 1000, 30},  {60, 1000, 1000, 0},  {60, 1, 1000, 60},    {60, 999, 1000, 1},
        {38, 250, 1000, 29},  {60, 50, 100, 30},    {60, 2000, 1000, -60},  // above the range: above the top
        {60, 30, 0, -1740},  // a zero range divides by 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(GraphValueY(c.bottom, c.value, c.range), c.y) << c.value << "/" << c.range << " on " << c.bottom;
}

TEST(GraphGeometry, FreshGridLines) {
    EXPECT_EQ(GraphGridLines(0, 60), (std::vector<int32_t>{-1, 12, 25, 38, 51}));
    EXPECT_EQ(GraphGridLines(0, 52), (std::vector<int32_t>{-1, 12, 25, 38, 51}));
    EXPECT_EQ(GraphGridLines(0, 51), (std::vector<int32_t>{-1, 12, 25, 38}));
    EXPECT_EQ(GraphGridLines(5, 20), (std::vector<int32_t>{4, 17}));
}

TEST(GraphScroll, PointState) {
    constexpr int32_t kRight = 100, kBottom = 60;
    CGraphScroll scroll;
    scroll.Reset(kRight, kBottom);
    EXPECT_EQ(scroll.CurrentY(), kBottom + 1);
    EXPECT_EQ(scroll.PreviousY(), kBottom + 1);

    // Zeros before any value keep the point on the marker below the area.
    for (int i = 0; i < 3; ++i) {
        const GraphStepDraw d = scroll.Step(0, 1000);
        EXPECT_EQ(d.fromY, kBottom + 1);
        EXPECT_EQ(d.toY, kBottom + 1);
    }
    // The first real value gives a flat first segment.
    GraphStepDraw d = scroll.Step(500, 1000);
    EXPECT_EQ(d.fromX, kRight - 14);
    EXPECT_EQ(d.toX, kRight - 11);
    EXPECT_EQ(d.fromY, 30);
    EXPECT_EQ(d.toY, 30);
    // Then each segment runs from the previous height to the new one.
    d = scroll.Step(1000, 1000);
    EXPECT_EQ(d.fromY, 30);
    EXPECT_EQ(d.toY, 0);
    // A 0 after real values keeps the height instead of dropping.
    d = scroll.Step(0, 1000);
    EXPECT_EQ(d.fromY, 0);
    EXPECT_EQ(d.toY, 0);
    d = scroll.Step(250, 1000);
    EXPECT_EQ(d.fromY, 0);
    EXPECT_EQ(d.toY, 45);
}

TEST(GraphScroll, GridPhaseCycles) {
    CGraphScroll scroll;
    scroll.Reset(126, 38);
    const int32_t expected[] = {10, 7, 4, 1, 11, 8, 5, 2, 12, 9, 6, 3, 0, 10};
    for (int32_t phase : expected) {
        scroll.Step(1, 1000);
        EXPECT_EQ(scroll.GridPhase(), phase);
    }
}

// A small raster that the steps are applied to exactly as the control does
// it: clear the right strip, move everything 3 pixels left, then draw the
// step's vertical grid line and the horizontal stubs. The grid must look the
// same after any number of steps: vertical lines 13 apart (moving), and
// horizontal lines fixed at 12, 25, 38, ...
TEST(GraphScroll, GridStaysThirteenApartWhileScrolling) {
    for (const int32_t width : {126, 200, 13, 40}) {
        constexpr int32_t kHeight = 60;
        std::vector<std::vector<bool>> grid(kHeight, std::vector<bool>(width, false));
        for (int32_t x : GraphGridLines(0, width))
            if (x >= 0)
                for (int32_t y = 0; y < kHeight; ++y) grid[y][x] = true;
        const std::vector<int32_t> rows = GraphGridLines(0, kHeight);
        for (int32_t y : rows)
            if (y >= 0)
                for (int32_t x = 0; x < width; ++x) grid[y][x] = true;

        CGraphScroll scroll;
        scroll.Reset(width, kHeight);
        for (int step = 1; step <= 60; ++step) {
            for (auto& row : grid) {
                for (int32_t x = width - kGraphScrollStep; x < width; ++x) row[x] = false;
                for (int32_t x = 0; x + kGraphScrollStep < width; ++x) row[x] = row[x + kGraphScrollStep];
            }
            const GraphStepDraw d = scroll.Step(500, 1000);
            ASSERT_GE(d.gridX, width - kGraphGridStep);
            ASSERT_LT(d.gridX, width);
            for (int32_t y = 0; y < kHeight; ++y) grid[y][d.gridX] = true;
            for (int32_t y : rows)
                if (y >= 0)
                    for (int32_t x = width - kGraphGridStub; x < width; ++x)
                        if (x >= 0) grid[y][x] = true;

            // Vertical lines: columns that are grid over the whole height.
            const int32_t offset = (12 - kGraphScrollStep * step) % 13;
            const int32_t first = (offset + 13) % 13;
            for (int32_t x = 0; x < width; ++x) {
                bool column = true;
                for (int32_t y = 0; y < kHeight; ++y)
                    if (!grid[y][x]) column = false;
                ASSERT_EQ(column, x % 13 == first) << "width " << width << " step " << step << " x " << x;
            }
            for (int32_t y = 0; y < kHeight; ++y) {
                bool row = true;
                for (int32_t x = 0; x < width; ++x)
                    if (!grid[y][x]) row = false;
                ASSERT_EQ(row, y % 13 == 12) << "width " << width << " step " << step << " y " << y;
            }
        }
    }
}
