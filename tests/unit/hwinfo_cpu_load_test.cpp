#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "hwinfo/cpu_load_cycle.h"
#include "hwinfo_fake_wmi.h"

using namespace hwinfo_test;

namespace {

// Records what the cycle does and ends it after a number of pauses. Its
// clock moves only when the cycle pauses or a test advances it; the system's
// processor times come from a script (none: they cannot be read).
class CHost : public ICpuLoadCycleHost {
public:
    explicit CHost(std::atomic<int32_t>& load, size_t cycles) : load_(load), cycles_(cycles) {}
    void ObjectRead() override { events.push_back("notify " + std::to_string(load_.load())); }
    uint64_t NowMs() override { return clock; }
    void Pause(unsigned ms) override {
        events.push_back("pause " + std::to_string(ms));
        clock += ms;
        if (--cycles_ == 0) abandoned = true;
    }
    bool Abandoned() override { return abandoned; }
    bool SystemTimes(CpuTimes& out) override {
        if (timesRead >= times.size()) return false;
        out = times[timesRead++];
        return true;
    }

    std::vector<std::string> events;
    bool abandoned = false;
    uint64_t clock = 1000;
    std::vector<CpuTimes> times;
    size_t timesRead = 0;

private:
    std::atomic<int32_t>& load_;
    size_t cycles_;
};

FakeObject Cpu(FakeValue load) { return {{u"Name", std::u16string(u"CPU")}, {u"LoadPercentage", load}}; }

}  // namespace

TEST(CpuLoadCycle, EveryObjectUpdatesTheLoadAndNotifies) {
    CFakeWmi wmi;
    wmi.objects = {Cpu(int32_t{37})};
    wmi.beforeQuery = [&](size_t n) { wmi.objects = {Cpu(int32_t{static_cast<int32_t>(10 * n + 5)})}; };
    std::atomic<int32_t> load{0};
    CHost host(load, 3);
    RunCpuLoadCycles(wmi, load, host);
    EXPECT_EQ(host.events, (std::vector<std::string>{"notify 5", "pause 500", "notify 15", "pause 500", "notify 25", "pause 500"}));
    EXPECT_EQ(wmi.queried, (std::vector<std::u16string>(3, u"Win32_Processor")));
    EXPECT_EQ(load.load(), 25);
}

TEST(CpuLoadCycle, LastPackageOfACycleWins) {
    CFakeWmi wmi;
    wmi.objects = {Cpu(int32_t{90}), Cpu(int32_t{12})};
    std::atomic<int32_t> load{0};
    CHost host(load, 1);
    RunCpuLoadCycles(wmi, load, host);
    EXPECT_EQ(host.events, (std::vector<std::string>{"notify 90", "notify 12", "pause 500"}));
    EXPECT_EQ(load.load(), 12);
}

// Wine's processor objects carry no load at all; other systems deliver a
// null. Either way the load stays what it was, and the window is still told.
TEST(CpuLoadCycle, ReadingsWithoutANumberKeepTheLoad) {
    const FakeObject noLoad = {{u"Name", std::u16string(u"CPU")}};
    const FakeValue readings[] = {Null{}, Unreadable{}, std::u16string(u"n/a")};
    for (const FakeValue& reading : readings) {
        CFakeWmi wmi;
        wmi.objects = {Cpu(int32_t{64})};
        wmi.beforeQuery = [&](size_t n) {
            if (n == 1) wmi.objects = {Cpu(reading), noLoad};
        };
        std::atomic<int32_t> load{0};
        CHost host(load, 2);
        RunCpuLoadCycles(wmi, load, host);
        EXPECT_EQ(host.events,
                  (std::vector<std::string>{"notify 64", "pause 500", "notify 64", "notify 64", "pause 500"}));
    }
}

TEST(CpuLoadCycle, NoProcessorObjectsKeepCyclingAtZero) {
    CFakeWmi wmi;
    std::atomic<int32_t> load{0};
    CHost host(load, 4);
    RunCpuLoadCycles(wmi, load, host);
    EXPECT_EQ(host.events, (std::vector<std::string>(4, "pause 500")));
    EXPECT_EQ(load.load(), 0);
}

TEST(CpuLoadCycle, AFailedQueryEndsTheSamplingAndKeepsTheLoad) {
    CFakeWmi wmi;
    wmi.objects = {Cpu(int32_t{55})};
    wmi.beforeQuery = [&](size_t n) {
        if (n == 2) wmi.fails = true;
    };
    std::atomic<int32_t> load{0};
    CHost host(load, 100);
    RunCpuLoadCycles(wmi, load, host);
    EXPECT_EQ(host.events, (std::vector<std::string>{"notify 55", "pause 500", "notify 55", "pause 500"}));
    EXPECT_EQ(wmi.queried.size(), 3u);
    EXPECT_EQ(load.load(), 55);
}

TEST(CpuLoadCycle, AbandonedHostGetsNoMoreNotifications) {
    CFakeWmi wmi;
    wmi.objects = {Cpu(int32_t{1}), Cpu(int32_t{2}), Cpu(int32_t{3})};
    std::atomic<int32_t> load{0};
    // Abandoned while the first object is being read.
    struct CAbandoning : CHost {
        using CHost::CHost;
        void ObjectRead() override {
            CHost::ObjectRead();
            abandoned = true;
        }
    } abandoning(load, 100);
    RunCpuLoadCycles(wmi, load, abandoning);
    EXPECT_EQ(abandoning.events, (std::vector<std::string>{"notify 1", "pause 500"}));
    EXPECT_EQ(wmi.queried.size(), 1u);
}

TEST(CpuLoadCycle, LoadBetweenTwoReadingsOfTheProcessorTimes) {
    struct Case {
        CpuTimes before, after;
        std::optional<int32_t> load;
    } cases[] = {
        {{0, 0, 0}, {50, 80, 20}, 50},                // kernel includes idle: 50 busy of 100
        {{100, 200, 300}, {100, 300, 300}, 100},      // all kernel, no idle
        {{100, 200, 300}, {200, 300, 300}, 0},        // all idle
        {{0, 0, 0}, {2, 3, 0}, 33},                   // 1 of 3, rounded
        {{0, 0, 0}, {1, 3, 0}, 67},                   // 2 of 3, rounded
        {{10, 10, 10}, {10, 10, 10}, std::nullopt},   // no time passed
        {{10, 10, 10}, {5, 20, 20}, std::nullopt},    // a counter went back
        {{0, 0, 0}, {30, 10, 10}, std::nullopt},      // more idle than time: nonsense
        {{0, 0, 0}, {0, 0, 1ull << 62}, 100},         // large spans do not overflow
    };
    for (const Case& c : cases) {
        const std::optional<int32_t> got = CpuLoadBetween(c.before, c.after);
        EXPECT_EQ(got, c.load) << c.after.idle << " " << c.after.kernel << " " << c.after.user;
    }
}

// Wine's processor objects have no load: the figure comes from the system's
// processor times over each cycle, and the window is still told per object.
TEST(CpuLoadCycle, WithoutAServiceLoadTheSystemTimesGiveIt) {
    const FakeObject noLoad = {{u"Name", std::u16string(u"CPU")}};
    const FakeValue readings[] = {Null{}, Unreadable{}};
    for (const FakeValue& reading : readings) {
        CFakeWmi wmi;
        wmi.objects = {Cpu(reading), noLoad};
        std::atomic<int32_t> load{0};
        CHost host(load, 3);
        // Before the first cycle, then after each: 50 %, 0 %, 100 %.
        host.times = {{0, 0, 0}, {50, 80, 20}, {150, 180, 20}, {150, 280, 20}};
        RunCpuLoadCycles(wmi, load, host);
        EXPECT_EQ(host.events, (std::vector<std::string>{"notify 0", "notify 0", "pause 500", "notify 50", "notify 50",
                                                         "pause 500", "notify 0", "notify 0", "pause 500"}));
        EXPECT_EQ(load.load(), 100);
    }
    // No processor object at all: the same.
    CFakeWmi none;
    std::atomic<int32_t> load{0};
    CHost host(load, 1);
    host.times = {{0, 0, 0}, {25, 100, 0}};
    RunCpuLoadCycles(none, load, host);
    EXPECT_EQ(load.load(), 75);
}

TEST(CpuLoadCycle, AServiceLoadStaysTheFigure) {
    CFakeWmi wmi;
    wmi.objects = {Cpu(int32_t{37})};
    std::atomic<int32_t> load{0};
    CHost host(load, 2);
    host.times = {{0, 0, 0}, {0, 100, 0}, {0, 200, 0}};  // the times would say 100 %
    RunCpuLoadCycles(wmi, load, host);
    EXPECT_EQ(host.events, (std::vector<std::string>{"notify 37", "pause 500", "notify 37", "pause 500"}));
    EXPECT_EQ(load.load(), 37);
}

// A cycle starts at most every 500 ms: the pause is what the query left of
// the period, and a query that took the whole period is followed at once.
TEST(CpuLoadCycle, CyclesStartAtMostOncePerPeriod) {
    CFakeWmi wmi;
    wmi.objects = {Cpu(int32_t{5})};
    std::atomic<int32_t> load{0};
    CHost host(load, 3);
    const uint64_t queryMs[] = {120, 700, 499, 500, 1};
    std::vector<uint64_t> starts;
    wmi.beforeQuery = [&](size_t n) {
        starts.push_back(host.clock);
        host.clock += queryMs[n];
    };
    RunCpuLoadCycles(wmi, load, host);
    EXPECT_EQ(host.events, (std::vector<std::string>{"notify 5", "pause 380", "notify 5", "notify 5", "pause 1",
                                                     "notify 5", "notify 5", "pause 499"}));
    for (size_t i = 1; i < starts.size(); ++i) EXPECT_GE(starts[i] - starts[i - 1], 500u) << i;
}

// Objects without the property at all, cycle after cycle: after three such
// cycles the query stops, the processor times alone give the load, and the
// window is still told once per object. A null value or one good cycle in
// between starts the count again.
TEST(CpuLoadCycle, AClassWithoutThePropertyIsNotQueriedForever) {
    const FakeObject noProperty = {{u"Name", std::u16string(u"CPU")}};
    CFakeWmi wmi;
    wmi.objects = {noProperty, noProperty};
    std::atomic<int32_t> load{0};
    CHost host(load, 6);
    host.times = {{0, 0, 0}, {0, 100, 0}, {0, 200, 0}, {0, 300, 0}, {50, 400, 0}, {150, 500, 0}, {175, 600, 0}};
    RunCpuLoadCycles(wmi, load, host);
    EXPECT_EQ(wmi.queried.size(), 3u);
    EXPECT_EQ(std::count_if(host.events.begin(), host.events.end(),
                            [](const std::string& e) { return e.rfind("notify", 0) == 0; }),
              12);  // six cycles of two objects
    EXPECT_EQ(load.load(), 75);  // the last cycle: 25 idle of 100

    const std::vector<FakeObject> answers[] = {
        {noProperty}, {noProperty}, {Cpu(Null{})}, {noProperty}, {noProperty}, {Cpu(int32_t{9})}, {noProperty},
        {noProperty}};
    CFakeWmi mixed;
    mixed.beforeQuery = [&](size_t n) { mixed.objects = answers[n < 8 ? n : 7]; };
    std::atomic<int32_t> load2{0};
    CHost host2(load2, 8);
    RunCpuLoadCycles(mixed, load2, host2);
    EXPECT_EQ(mixed.queried.size(), 8u);  // never three in a row
}
