// The WMI helper, the memory-module list and the processor-load sampler
// against the system's own WMI service (Wine's, under the test runner).
#include <windows.h>

#include <gtest/gtest.h>

#include "message_pump.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/wstr_win.h"
#include "hwinfo/cpu_load_cycle.h"
#include "hwinfo/cpu_load_host_win.h"
#include "hwinfo/cpu_sampler_win.h"
#include "hwinfo/mem_modules.h"
#include "hwinfo/mem_modules_win.h"
#include "hwinfo/wmi_query_win.h"

namespace {

std::string A(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

// The GUI thread's COM, as start-up leaves it.
class WmiTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { CoUninitialize(); }
};

struct ModuleFacts {
    std::u16string locator;
    WmiRead locatorRead = WmiRead::Failed;
    WmiRead capacityAsNumber = WmiRead::Failed;
    std::u16string capacityText;
    WmiRead missing = WmiRead::Present;
};

std::vector<ModuleFacts> ReadModules(CWmiQuery& q) {
    std::vector<ModuleFacts> modules;
    EXPECT_TRUE(q.ForEach(u"Win32_PhysicalMemory", [&](IWmiObject& o) {
        ModuleFacts f;
        f.locatorRead = o.Text(u"DeviceLocator", f.locator);
        int32_t n = 0;
        f.capacityAsNumber = o.Int32(u"Capacity", n);  // a 64-bit figure, delivered as text
        o.Text(u"Capacity", f.capacityText);
        std::u16string ignored;
        f.missing = o.Text(u"NoSuchPropertyAnywhere", ignored);
        modules.push_back(f);
    }));
    return modules;
}


// A message-only window that counts the sampler's command.
class CommandCounter {
public:
    CommandCounter() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"HwinfoTestCommandCounter";
        RegisterClassW(&wc);
        window_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, this);
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~CommandCounter() { DestroyWindow(window_); }
    HWND Get() const { return window_; }
    std::atomic<int> commands{0};
    std::atomic<int> others{0};

private:
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<CommandCounter*>(GetWindowLongPtrW(h, GWLP_USERDATA));
        if (self && msg == WM_COMMAND) {
            if (wp == CCpuLoadSampler::kNotifyCommand && lp == static_cast<LPARAM>(CCpuLoadSampler::kNotifyCommand))
                ++self->commands;
            else
                ++self->others;
            return 0;
        }
        return DefWindowProcW(h, msg, wp, lp);
    }
    HWND window_ = nullptr;
};

bool PumpUntil(const std::function<bool()>& pred, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (!pred()) {
        if (GetTickCount() - start > timeoutMs) return false;
        Pump(10);
    }
    return true;
}

}  // namespace

TEST_F(WmiTest, ReadsTextsNumbersAndMissingProperties) {
    CWmiQuery q;
    ASSERT_TRUE(q.Connect());
    const std::vector<ModuleFacts> modules = ReadModules(q);
    ASSERT_FALSE(modules.empty()) << "this system's WMI reports no memory modules";
    for (const ModuleFacts& m : modules) {
        EXPECT_EQ(m.locatorRead, WmiRead::Present);
        EXPECT_FALSE(m.locator.empty());
        // Capacity is a 64-bit figure that WMI hands over as decimal text.
        ASSERT_FALSE(m.capacityText.empty());
        EXPECT_EQ(m.capacityText.find_first_not_of(u"0123456789"), std::u16string::npos) << A(m.capacityText);
        if (std::stoull(A(m.capacityText)) > 0x7FFFFFFFull) EXPECT_EQ(m.capacityAsNumber, WmiRead::Absent);
        EXPECT_EQ(m.missing, WmiRead::Failed);
    }

    // The processor's core count is a plain 32-bit number.
    std::vector<int32_t> cores;
    ASSERT_TRUE(q.ForEach(u"Win32_Processor", [&](IWmiObject& o) {
        int32_t n = 0;
        if (o.Int32(u"NumberOfCores", n) == WmiRead::Present) cores.push_back(n);
    }));
    ASSERT_FALSE(cores.empty());
    SYSTEM_INFO si{};
    GetNativeSystemInfo(&si);
    int32_t total = 0;
    for (int32_t n : cores) total += n;
    EXPECT_GE(total, 1);
    EXPECT_LE(total, static_cast<int32_t>(si.dwNumberOfProcessors));
}

TEST_F(WmiTest, QueriesThatCannotRunHandNothingOn) {
    {
        CWmiQuery notConnected;
        bool called = false;
        EXPECT_FALSE(notConnected.ForEach(u"Win32_Processor", [&](IWmiObject&) { called = true; }));
        EXPECT_FALSE(called);
    }
    {
        CWmiQuery q;
        EXPECT_FALSE(q.Connect(L"ROOT\\NoSuchNamespaceHere"));
        EXPECT_FALSE(q.Connected());
        bool called = false;
        EXPECT_FALSE(q.ForEach(u"Win32_Processor", [&](IWmiObject&) { called = true; }));
        EXPECT_FALSE(called);
    }
    {
        // A class without objects ends the walk at once.
        CWmiQuery q;
        ASSERT_TRUE(q.Connect());
        bool called = false;
        q.ForEach(u"Win32_NoSuchClassAnywhere", [&](IWmiObject&) { called = true; });
        EXPECT_FALSE(called);
    }
}

// A thread of its own asks for the multithreaded apartment; where the thread
// already lives in another, the use ends before anything is created.
TEST(Wmi, OwnApartmentOnAThreadOfItsOwn) {
    bool mtaConnected = false, mtaRead = false, staConnected = true;
    std::thread([&] {
        CWmiQuery q(CWmiQuery::Com::OwnMultithread);
        mtaConnected = q.Connect();
        if (mtaConnected) q.ForEach(u"Win32_Processor", [&](IWmiObject&) { mtaRead = true; });
    }).join();
    std::thread([&] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        {
            CWmiQuery q(CWmiQuery::Com::OwnMultithread);
            staConnected = q.Connect();
        }
        CoUninitialize();
    }).join();
    EXPECT_TRUE(mtaConnected);
    EXPECT_TRUE(mtaRead);
    EXPECT_FALSE(staConnected);
}

TEST_F(WmiTest, ModuleLinesFollowWhatWmiReports) {
    std::vector<ModuleFacts> modules;
    {
        CWmiQuery q;
        ASSERT_TRUE(q.Connect());
        modules = ReadModules(q);
    }
    ASSERT_FALSE(modules.empty());
    const std::u16string text = GatherMemModulesText();
    // Every line: locator, TAB, maker, TAB "SNR:" serial, TAB, part, TAB, n/n, CR LF.
    size_t pos = 0;
    for (const ModuleFacts& m : modules) {
        const size_t end = text.find(u"\r\n", pos);
        ASSERT_NE(end, std::u16string::npos);
        const std::u16string line = text.substr(pos, end - pos);
        EXPECT_EQ(line.substr(0, m.locator.size() + 1), m.locator + u"\t") << A(line);
        const size_t snr = line.find(u"\tSNR:");
        ASSERT_NE(snr, std::u16string::npos) << A(line);
        size_t tabs = 0;
        for (char16_t c : line) tabs += c == u'\t';
        EXPECT_EQ(tabs, 4u) << A(line);
        const std::u16string speeds = line.substr(line.rfind(u'\t') + 1);
        EXPECT_EQ(speeds.find_first_not_of(u"-0123456789/"), std::u16string::npos) << A(line);
        EXPECT_EQ(std::count(speeds.begin(), speeds.end(), u'/'), 1) << A(line);
        pos = end + 2;
    }
    EXPECT_EQ(pos, text.size());
    // Asked again, the same machine gives the same lines.
    EXPECT_EQ(A(GatherMemModulesText()), A(text));
}

// Wine reports one module, "DIMM 0", with a configured speed, an empty
// serial and part number, and neither a maker nor a rated speed.
TEST_F(WmiTest, ModuleLineOfWinesModule) {
    CWmiQuery q;
    ASSERT_TRUE(q.Connect());
    const std::vector<ModuleFacts> modules = ReadModules(q);
    if (modules.size() != 1 || modules[0].locator != u"DIMM 0") GTEST_SKIP() << "not Wine's module table";
    CMemModuleList list;
    list.Gather(q);
    EXPECT_EQ(A(list.Format()), "DIMM 0\t\tSNR:\t\t1600/0\r\n");
}

TEST(CpuSampler, NotifiesTheWindowAfterEveryProcessorObject) {
    CommandCounter counter;
    ASSERT_NE(counter.Get(), nullptr);
    CCpuLoadSampler sampler;
    EXPECT_EQ(sampler.Load(), 0);
    ASSERT_TRUE(sampler.Start(counter.Get()));
    EXPECT_FALSE(sampler.Start(counter.Get()));  // once only
    // The cycle repeats twice a second.
    EXPECT_TRUE(PumpUntil([&] { return counter.commands >= 5; }, 20000)) << counter.commands;
    EXPECT_EQ(counter.others, 0);
    // WMI's figure, or where it has none the one from the processor times.
    EXPECT_GE(sampler.Load(), 0);
    EXPECT_LE(sampler.Load(), 100);
}

// The order shows it: the sampler is destroyed while its thread is stuck in
// a notification that this thread has not taken yet, so the destructor
// cannot have waited for the thread; that notification still arrives
// afterwards, and none after it.
TEST(CpuSampler, DestroyedSamplerLetsItsThreadEndWithoutWaiting) {
    CommandCounter counter;
    std::optional<CCpuLoadSampler> sampler(std::in_place);
    ASSERT_TRUE(sampler->Start(counter.Get()));
    ASSERT_TRUE(PumpUntil([&] { return counter.commands >= 2; }, 20000));
    // Stop taking messages until the thread's next notification waits.
    const DWORD start = GetTickCount();
    while (!(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE)) {
        ASSERT_LT(GetTickCount() - start, 20000u) << "no further notification";
        Sleep(5);
    }
    const int beforeReset = counter.commands;
    sampler.reset();
    EXPECT_EQ(counter.commands, beforeReset);  // the pending one is not taken yet
    Pump(200);
    EXPECT_EQ(counter.commands, beforeReset + 1);  // it arrives after the destruction
    Pump(1200);                                    // longer than a cycle
    EXPECT_EQ(counter.commands, beforeReset + 1);
}

namespace {

// Threads that keep every processor busy while they live.
class CSpinners {
public:
    CSpinners() {
        SYSTEM_INFO si{};
        GetSystemInfo(&si);
        for (DWORD i = 0; i < si.dwNumberOfProcessors; ++i)
            threads_.emplace_back([this] {
                volatile uint64_t n = 0;
                while (!stop_.load(std::memory_order_relaxed)) n = n + 1;
            });
    }
    ~CSpinners() {
        stop_ = true;
        for (std::thread& t : threads_) t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// Processor objects as Wine reports them: no "LoadPercentage".
class CNoLoadWmi : public IWmiSource {
public:
    bool ForEach(const char16_t*, const std::function<void(IWmiObject&)>& each) override {
        struct : IWmiObject {
            WmiRead Text(const char16_t*, std::u16string&) override { return WmiRead::Failed; }
            WmiRead Int32(const char16_t*, int32_t&) override { return WmiRead::Failed; }
        } object;
        each(object);
        return true;
    }
};

}  // namespace

// Without a load from WMI the cycle measures it from GetSystemTimes: it
// rises while this process keeps every processor busy and falls when it
// stops. Other programs share the machine, so a round whose quiet phase was
// as busy as the spinning one is tried again.
TEST(CpuSampler, FallbackLoadRisesWhileThreadsSpinAndFallsAfter) {
    std::atomic<int32_t> load{-1};
    std::atomic<bool> abandoned{false};
    CNoLoadWmi wmi;
    std::thread cycle([&] {
        CCpuLoadHost host(nullptr, abandoned);
        RunCpuLoadCycles(wmi, load, host);
    });
    auto settled = [&] {
        Sleep(3 * kCpuLoadCycleMs + 100);  // a whole cycle inside the phase
        return load.load();
    };
    std::string rounds;
    bool seen = false;
    for (int round = 0; round < 4 && !seen; ++round) {
        const int32_t quiet = settled();
        int32_t busy;
        {
            const CSpinners spin;
            busy = settled();
        }
        const int32_t after = settled();
        rounds += " [" + std::to_string(quiet) + " " + std::to_string(busy) + " " + std::to_string(after) + "]";
        EXPECT_GE(busy, 0);
        EXPECT_LE(busy, 100);
        seen = busy >= 50 && busy > quiet && after < busy;
    }
    abandoned = true;
    cycle.join();
    EXPECT_TRUE(seen) << "quiet, busy, after:" << rounds;
}
