#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/fill_verify_pass.h"
#include "engine_test_util.h"

namespace {

// Small blocks: the pass logic, not the machine's memory. 2,048,000 bytes in
// one tick of 1 ms read as 2.00 "GB" per second.
constexpr size_t kBlock = 2048000;
constexpr size_t kPage = 4096;

// Records every change on screen as one line.
class CRecordingView : public IPassView, public ILogSink {
public:
    std::vector<std::string> events;
    void SetStatusText(std::u16string_view t) override { events.push_back("status " + A(t)); }
    void SetProgress(int v) override { events.push_back("progress " + std::to_string(v)); }
    void SetStartButtonText(std::u16string_view t) override { events.push_back("start " + A(t)); }
    void EnableStartButton(bool e) override { events.push_back(e ? "start on" : "start off"); }
    void SetPauseButtonText(std::u16string_view t) override { events.push_back("pause " + A(t)); }
    void ShowPauseButton(bool s) override { events.push_back(s ? "pause shown" : "pause hidden"); }
    void EnableTabs(bool e) override { events.push_back(e ? "tabs on" : "tabs off"); }
    void SetLogText(std::u16string_view t) override { events.push_back("log =" + A(t)); }
    void AddMemorySample(int v) override { events.push_back("sample " + std::to_string(v)); }
    ILogSink& RunLog() override { return *this; }
    void Append(std::u16string_view) override {}

    std::vector<std::string> Statuses() const {
        std::vector<std::string> out;
        for (const auto& e : events)
            if (e.rfind("status ", 0) == 0) out.push_back(e.substr(7));
        return out;
    }
};

// Real heap blocks, a scripted memory status and scripted cancel points.
class CScriptedHost : public IPassHost {
public:
    std::vector<uint64_t> availableBytes;  // one per status query, last repeated
    size_t failAllocation = SIZE_MAX;      // allocation number (0-based) that fails
    std::function<void(size_t)> onAlloc;   // after allocation n succeeded
    std::function<void(const std::vector<void*>&)> afterFill;
    bool cancel = false;
    CRecordingView* view = nullptr;

    std::vector<void*> live;
    std::vector<void*> allocated, freed;
    int schedules = 0, runs = 0;
    size_t statusQueries = 0;
    std::function<void(size_t)> onStatusQuery;

    ~CScriptedHost() override {
        for (void* b : live) std::free(b);
    }

    void* AllocBlock(size_t bytes) override {
        if (view) view->events.push_back("alloc");
        if (allocated.size() == failAllocation) return nullptr;
        void* b = std::malloc(bytes);
        std::memset(b, 0, bytes);
        live.push_back(b);
        allocated.push_back(b);
        if (onAlloc) onAlloc(allocated.size() - 1);
        return b;
    }
    void FreeBlock(void* b) override {
        freed.push_back(b);
        live.erase(std::find(live.begin(), live.end(), b));
        std::free(b);
    }
    void QueryMemStatus(MemStatus& out) override {
        uint64_t avail = availableBytes[std::min(statusQueries, availableBytes.size() - 1)];
        out = MemStatus{};
        out.PageSize = kPage;
        out.PhysicalTotal = 10000;
        out.PhysicalAvailable = avail / kPage;
        if (onStatusQuery) onStatusQuery(statusQueries);
        ++statusQueries;
    }
    bool CancelRequested() override { return cancel; }
    void WaitWhilePaused() override {}
    void ScheduleNextPass() override {
        ++schedules;
        if (view) view->events.push_back("schedule");
    }
    void StartWorkingSetRun(ILogSink&) override {
        ++runs;
        if (view) view->events.push_back("working-set run");
    }
    int Rand() override { return m_rand(); }
    uint32_t TickMs() override { return ++m_tick; }
    std::u16string FormatCount(uint64_t v) override { return DecimalDigits(v); }
    void AfterFill(const std::vector<void*>& blocks) override {
        if (afterFill) afterFill(blocks);
    }

private:
    CCrtRand m_rand;
    uint32_t m_tick = 0;
};

struct Fixture {
    CRecordingView view;
    CScriptedHost host;
    CFillVerifyPass pass{host, view, EnglishText, PassConfig{kBlock, int64_t{kBlock}, 16 * 1024}};
    Fixture() { host.view = &view; }
};

// Available memory after blocks 1, 2 and 3: the third leaves one block's worth.
const std::vector<uint64_t> kThreeBlocks = {3 * kBlock, 2 * kBlock, kBlock};

}  // namespace

TEST(EnginePass, FullPassScreenSequence) {
    Fixture f;
    f.host.availableBytes = kThreeBlocks;
    f.pass.RunPass();
    const std::string w = "status Write Speed: 2.00 GB / sec.";
    const std::string r = "status Read: Speed: 2.00 GB / sec.";
    const std::vector<std::string> expected = {
        "tabs off", "pause shown", "pause Pause", "schedule", "start Cancel optimization",
        "alloc", w, "sample 850", "progress 850",
        "alloc", w, "sample 900", "progress 900",
        "alloc", w, "sample 950", "progress 950",
        r, "sample 950", "progress 950",
        r, "sample 950", "progress 950",
        r, "sample 950", "progress 950",
        "log =", "working-set run", "progress 1000", "start Start optimization", "status Bad bytes:0",
        "pause hidden", "pause Pause", "tabs on",
    };
    EXPECT_EQ(f.view.events, expected);
    // Read back newest first, everything released.
    ASSERT_EQ(f.host.allocated.size(), 3u);
    EXPECT_EQ(f.host.freed, std::vector<void*>(f.host.allocated.rbegin(), f.host.allocated.rend()));
    EXPECT_TRUE(f.host.live.empty());
    EXPECT_EQ(f.host.schedules, 1);
}

TEST(EnginePass, EveryByteHoldsTheFirstDrawOfTheThreadGenerator) {
    Fixture f;
    f.host.availableBytes = kThreeBlocks;
    std::set<unsigned> bytesSeen;
    f.host.afterFill = [&](const std::vector<void*>& blocks) {
        for (void* b : blocks)
            for (size_t i = 0; i < kBlock; ++i) bytesSeen.insert(static_cast<unsigned char*>(b)[i]);
    };
    f.pass.RunPass();
    EXPECT_EQ(f.pass.PatternByte(), 41);  // 0x29, the same in every pass
    EXPECT_EQ(bytesSeen, std::set<unsigned>{0x29});
}

TEST(EnginePass, FirstAllocationFails) {
    Fixture f;
    f.host.availableBytes = kThreeBlocks;
    f.host.failAllocation = 0;
    f.pass.RunPass();
    const std::vector<std::string> expected = {
        "tabs off", "pause shown", "pause Pause", "schedule", "start Cancel optimization", "alloc",
        "log =", "working-set run", "progress 1000", "start Start optimization", "status Bad bytes:0",
        "pause hidden", "pause Pause", "tabs on",
    };
    EXPECT_EQ(f.view.events, expected);
    EXPECT_EQ(f.host.statusQueries, 0u);
}

TEST(EnginePass, AllocationFailureEndsTheFillAndVerifiesWhatWasWritten) {
    Fixture f;
    f.host.availableBytes = {100 * kBlock};
    f.host.failAllocation = 2;
    f.pass.RunPass();
    auto s = f.view.Statuses();
    EXPECT_EQ(std::count_if(s.begin(), s.end(), [](auto& x) { return x.rfind("Read:", 0) == 0; }), 2);
    EXPECT_EQ(s.back(), "Bad bytes:0");
    EXPECT_TRUE(f.host.live.empty());
}

TEST(EnginePass, ShortOfOneBlockStillWritesAndReadsOne) {
    Fixture f;
    f.host.availableBytes = {kBlock / 2};
    f.pass.RunPass();
    EXPECT_EQ(f.host.allocated.size(), 1u);
    auto s = f.view.Statuses();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].rfind("Write Speed: ", 0), 0u);
    EXPECT_EQ(s[1].rfind("Read: Speed: ", 0), 0u);
    EXPECT_EQ(s[2], "Bad bytes:0");
}

TEST(EnginePass, CancelDuringTheFill) {
    Fixture f;
    f.host.availableBytes = {100 * kBlock};
    f.host.onAlloc = [&](size_t n) { if (n == 1) f.host.cancel = true; };  // while block 2 is written
    f.pass.RunPass();
    auto s = f.view.Statuses();
    for (const auto& line : s) EXPECT_EQ(line.find("Read"), std::string::npos) << line;
    EXPECT_EQ(s.back(), "Optimization canceled");
    EXPECT_EQ(s[s.size() - 2], "Bad bytes:0");
    EXPECT_EQ(f.host.allocated.size(), 2u);  // the cancelled block is not followed by another
    EXPECT_TRUE(f.host.live.empty());
    EXPECT_EQ(f.host.runs, 1);  // a working-set run still starts
    EXPECT_EQ(f.view.events.back(), "tabs on");
}

TEST(EnginePass, CancelDuringTheVerify) {
    Fixture f;
    f.host.availableBytes = kThreeBlocks;
    // Queries 0..2 follow the three writes, query 3 the first read.
    f.host.onStatusQuery = [&](size_t n) { if (n == 3) f.host.cancel = true; };
    f.pass.RunPass();
    auto s = f.view.Statuses();
    EXPECT_EQ(std::count_if(s.begin(), s.end(), [](auto& x) { return x.rfind("Read:", 0) == 0; }), 1);
    EXPECT_EQ(s.back(), "Optimization canceled");
    EXPECT_TRUE(f.host.live.empty());
    EXPECT_EQ(f.host.runs, 1);
}

// Corruption injected between the phases: a word counts once however many of
// its bytes changed, in any block.
TEST(EnginePass, BadWordsCountedOncePerWord) {
    struct Damage { size_t block, byte; uint8_t value; };
    struct Case { const char* name; std::vector<Damage> damage; const char* status; };
    const Case cases[] = {
        {"one byte", {{0, 1000, 0x00}}, "Bad bytes:1"},
        {"all four bytes of a word", {{1, 400, 1}, {1, 401, 2}, {1, 402, 3}, {1, 403, 4}}, "Bad bytes:1"},
        {"two bytes in neighbouring words", {{2, 403, 0}, {2, 404, 0}}, "Bad bytes:2"},
        {"first byte of the first and last byte of the last block", {{0, 0, 0}, {2, kBlock - 1, 0}}, "Bad bytes:2"},
        {"one byte in each block", {{0, 7, 0}, {1, 7, 0}, {2, 7, 0}}, "Bad bytes:3"},
        {"rewritten with the pattern", {{1, 50, 0x29}}, "Bad bytes:0"},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.host.availableBytes = kThreeBlocks;
        f.host.afterFill = [&](const std::vector<void*>& blocks) {
            for (const Damage& d : c.damage) static_cast<uint8_t*>(blocks[d.block])[d.byte] = d.value;
        };
        f.pass.RunPass();
        EXPECT_EQ(f.view.Statuses().back(), c.status) << c.name;
    }
}

TEST(EnginePass, BadWordCountIsGroupedByTheHost) {
    struct CGroupingHost : CScriptedHost {
        std::u16string FormatCount(uint64_t v) override { return u"<" + DecimalDigits(v) + u">"; }
    };
    CRecordingView view;
    CGroupingHost host;
    host.availableBytes = {kBlock};
    host.afterFill = [](const std::vector<void*>& blocks) {
        std::memset(blocks[0], 0, 4000 * 4);  // 4000 whole words
    };
    CFillVerifyPass pass(host, view, EnglishText, PassConfig{kBlock, int64_t{kBlock}, 16 * 1024});
    pass.RunPass();
    EXPECT_EQ(view.Statuses().back(), "Bad bytes:<4000>");
    EXPECT_EQ(pass.BadWords(), 4000u);
}
