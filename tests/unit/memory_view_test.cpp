#include <gtest/gtest.h>

#include <map>
#include <string>

#include "mainwnd/memory_view.h"

namespace {

std::string A(const std::u16string& s) { return std::string(s.begin(), s.end()); }

std::map<int, uint64_t> ById(const MemoryViewUpdate& u) {
    std::map<int, uint64_t> m;
    for (const ViewFigure& f : u.figures) m[f.id] = f.value;
    return m;
}

MemStatus Sample() {
    MemStatus s;
    s.cb = 104;
    s.PageSize = 4096;
    s.PhysicalTotal = 4194304;  // 16 GiB
    s.PhysicalAvailable = 1048576;
    s.SystemCache = 300000;
    s.CommitTotal = 2000000;
    s.CommitLimit = 5000000;
    s.CommitPeak = 2500001;
    s.KernelTotal = 90000;
    s.KernelPaged = 60000;
    s.KernelNonpaged = 30000;
    s.HandleCount = 81234;
    s.ProcessCount = 212;
    s.ThreadCount = 3456;
    return s;
}

}  // namespace

TEST(MemoryView, FiguresInTheirOrderAndInKilobytes) {
    const MemoryViewUpdate u = ComputeMemoryView(Sample(), 0);
    ASSERT_TRUE(u.memoryValid);
    const int order[] = {1024, 1020, 1027, 1004, 1008, 1010, 1012, 1015, 1017, 1029, 1030, 1032};
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(u.figures[i].id, order[i]) << i;
    const std::map<int, uint64_t> expected = {
        {1024, 3456},           {1020, 81234},          {1027, 212},
        {1004, 16777216},       {1008, 4194304},        {1010, 1200000},
        {1012, 8000000},        {1015, 20000000},       {1017, 10000004},
        {1029, 360000},         {1030, 240000},         {1032, 120000},
    };
    EXPECT_EQ(ById(u), expected);
    EXPECT_EQ(u.memorySample, 750);
    EXPECT_EQ(u.memoryPercent, 75);
}

// Pages of 64 KiB and a terabyte-sized commit limit stay exact above 4 GiB.
TEST(MemoryView, LargeFiguresStayExact) {
    MemStatus s = Sample();
    s.PageSize = 65536;
    s.CommitLimit = 20000000;  // 1,280,000,000 KB
    const MemoryViewUpdate u = ComputeMemoryView(s, 0);
    EXPECT_EQ(ById(u).at(1015), 20000000ull * 64);
    EXPECT_EQ(ById(u).at(1004), 4194304ull * 64);
}

TEST(MemoryView, LoadsTruncateAndScale) {
    struct Case {
        size_t total, available;
        int cpu;
        int memSample, memPercent, cpuSample;
    };
    const Case cases[] = {
        {1024, 1, 7, 999, 99, 70},  {1024, 1024, 0, 0, 0, 0},  {1024, 0, 100, 1000, 100, 1000},
        {3, 2, 33, 333, 33, 330},   {1000, 999, 1, 1, 0, 10},
    };
    for (const Case& c : cases) {
        MemStatus s = Sample();
        s.PhysicalTotal = c.total;
        s.PhysicalAvailable = c.available;
        const MemoryViewUpdate u = ComputeMemoryView(s, c.cpu);
        EXPECT_EQ(u.memorySample, c.memSample) << c.total << "/" << c.available;
        EXPECT_EQ(u.memoryPercent, c.memPercent) << c.total << "/" << c.available;
        EXPECT_EQ(u.cpuSample, c.cpuSample) << c.cpu;
        EXPECT_EQ(u.cpuPercent, c.cpu);
    }
}

// A failed query leaves a snapshot without a total: the memory side is not
// to be shown at all, the processor side still is.
TEST(MemoryView, SnapshotWithoutTotalLeavesTheMemorySide) {
    MemStatus noTotal = Sample();
    noTotal.PhysicalTotal = 0;
    MemStatus noPageSize = Sample();
    noPageSize.PageSize = 0;
    for (const MemStatus& s : {MemStatus{}, noTotal, noPageSize}) {
        const MemoryViewUpdate u = ComputeMemoryView(s, 42);
        EXPECT_FALSE(u.memoryValid);
        EXPECT_EQ(u.cpuSample, 420);
        EXPECT_EQ(u.cpuPercent, 42);
    }
}

TEST(MemoryView, OverlayText) {
    EXPECT_EQ(A(GraphOverlayText(u"Memory", 42)), "Memory 42 % ");
    EXPECT_EQ(A(GraphOverlayText(u"Memory", 99)), "Memory 99 % ");
    EXPECT_EQ(A(GraphOverlayText(u"Cpu Load", 7)), "Cpu Load 7 % ");
    EXPECT_EQ(A(GraphOverlayText(u"Cpu Load", 100)), "Cpu Load 100 % ");
    EXPECT_EQ(A(GraphOverlayText(u"", 0)), " 0 % ");
}

// Each slot is written the first time and then only when its value changes;
// slots are independent, and a slot outside the twelve is never written.
TEST(ShownFigures, OnlyChangedValuesAreWritten) {
    CShownFigures shown;
    const struct {
        size_t slot;
        uint64_t value;
        bool write;
    } steps[] = {
        {0, 0, true},          // a first 0 is still written (the control starts empty)
        {0, 0, false},         //
        {0, 7, true},          //
        {11, 7, true},         // another slot does not know slot 0's value
        {0, 7, false},         //
        {11, 1ull << 40, true},
        {11, 1ull << 40, false},
        {12, 5, false},        // no such figure
    };
    for (const auto& s : steps) EXPECT_EQ(shown.Update(s.slot, s.value), s.write) << s.slot << " " << s.value;
}
