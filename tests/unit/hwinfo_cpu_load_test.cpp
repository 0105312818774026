#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "hwinfo/cpu_load_cycle.h"
#include "hwinfo_fake_wmi.h"

using namespace hwinfo_test;

namespace {

// Records what the cycle does and ends it after a number of pauses.
class CHost : public ICpuLoadCycleHost {
public:
    explicit CHost(std::atomic<int32_t>& load, size_t cycles) : load_(load), cycles_(cycles) {}
    void ObjectRead() override { events.push_back("notify " + std::to_string(load_.load())); }
    void Pause() override {
        events.push_back("pause");
        if (--cycles_ == 0) abandoned = true;
    }
    bool Abandoned() override { return abandoned; }

    std::vector<std::string> events;
    bool abandoned = false;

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
    EXPECT_EQ(host.events, (std::vector<std::string>{"notify 5", "pause", "notify 15", "pause", "notify 25", "pause"}));
    EXPECT_EQ(wmi.queried, (std::vector<std::u16string>(3, u"Win32_Processor")));
    EXPECT_EQ(load.load(), 25);
}

TEST(CpuLoadCycle, LastPackageOfACycleWins) {
    CFakeWmi wmi;
    wmi.objects = {Cpu(int32_t{90}), Cpu(int32_t{12})};
    std::atomic<int32_t> load{0};
    CHost host(load, 1);
    RunCpuLoadCycles(wmi, load, host);
    EXPECT_EQ(host.events, (std::vector<std::string>{"notify 90", "notify 12", "pause"}));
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
                  (std::vector<std::string>{"notify 64", "pause", "notify 64", "notify 64", "pause"}));
    }
}

TEST(CpuLoadCycle, NoProcessorObjectsKeepCyclingAtZero) {
    CFakeWmi wmi;
    std::atomic<int32_t> load{0};
    CHost host(load, 4);
    RunCpuLoadCycles(wmi, load, host);
    EXPECT_EQ(host.events, (std::vector<std::string>(4, "pause")));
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
    EXPECT_EQ(host.events, (std::vector<std::string>{"notify 55", "pause", "notify 55", "pause"}));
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
    EXPECT_EQ(abandoning.events, (std::vector<std::string>{"notify 1", "pause"}));
    EXPECT_EQ(wmi.queried.size(), 1u);
}
