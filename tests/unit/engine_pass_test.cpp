#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/block_sweeper.h"
#include "engine/fill_verify_pass.h"
#include "engine/sweep_pool.h"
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
    std::vector<size_t> commitPages;       // commit charge per status query, last repeated; none: limit unknown
    size_t commitLimitPages = 10000;
    std::atomic<bool> cancel{false};
    std::atomic<uint32_t> tick{0}, pausedMs{0};
    std::atomic<size_t> checkPoints{0};
    std::function<void(size_t)> onCheckPoint;  // any thread, before the pause is looked at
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
        if (!commitPages.empty()) {
            out.CommitLimit = commitLimitPages;
            out.CommitTotal = commitPages[std::min(statusQueries, commitPages.size() - 1)];
        }
        if (onStatusQuery) onStatusQuery(statusQueries);
        ++statusQueries;
    }
    bool CancelRequested() override { return cancel; }
    void WaitWhilePaused() override {
        size_t n = checkPoints++;
        if (onCheckPoint) onCheckPoint(n);
    }
    uint32_t PausedMs() override { return pausedMs; }
    void ScheduleNextPass() override {
        ++schedules;
        if (view) view->events.push_back("schedule");
    }
    void StartWorkingSetRun(ILogSink&) override {
        ++runs;
        if (view) view->events.push_back("working-set run");
    }
    int Rand() override { return m_rand(); }
    uint32_t TickMs() override { return ++tick; }
    std::u16string FormatCount(uint64_t v) override { return DecimalDigits(v); }
    void AfterFill(const std::vector<void*>& blocks) override {
        if (afterFill) afterFill(blocks);
    }

private:
    CCrtRand m_rand;
};

struct Fixture {
    CRecordingView view;
    CScriptedHost host;
    CFillVerifyPass pass;
    explicit Fixture(PassConfig config = PassConfig{kBlock, int64_t{kBlock}, 16 * 1024})
        : pass(host, view, EnglishText, config) {
        host.view = &view;
    }
};

// 2,048,000 bytes in slices of 300,000: six whole slices and a partial
// seventh of 248,000 bytes. Four helpers and the pass thread take 2, 2, 1,
// 1 and 1 of them: the partial one is the pass thread's own.
constexpr size_t kOddSlice = 300000;
PassConfig Helpers(unsigned n, size_t slice = kOddSlice) {
    PassConfig c{kBlock, int64_t{kBlock}, slice};
    c.helperThreads = n;
    return c;
}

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

TEST(EngineSweepPool, SlicesOfPartsCoverEverySliceOnce) {
    for (size_t slices : {size_t{0}, size_t{1}, size_t{3}, size_t{7}, size_t{16}, size_t{1000}}) {
        for (unsigned parts : {1u, 2u, 5u, 16u, 17u}) {
            size_t next = 0;
            for (unsigned k = 0; k < parts; ++k) {
                SliceRun run = SlicesOfPart(slices, parts, k);
                EXPECT_EQ(run.first, next) << slices << "/" << parts << " #" << k;
                next += run.count;
                EXPECT_LE(run.count, slices / parts + 1);
            }
            EXPECT_EQ(next, slices) << slices << "/" << parts;
        }
    }
    EXPECT_EQ(SlicesOfPart(7, 5, 4).first, 6u);  // the partial last slice is the last part's
    struct Case { unsigned cpus, helpers; };
    for (Case c : {Case{0, 1}, Case{1, 1}, Case{2, 1}, Case{3, 2}, Case{16, 15}, Case{17, 16}, Case{64, 16}})
        EXPECT_EQ(DefaultHelperCount(c.cpus), c.helpers) << c.cpus;
}

// A thread held up at its first slice does not hold up the block: the others
// take over its run, every slice is swept exactly once, and the count is exact.
TEST(EngineSweepPool, ThreadsTakeOverTheSlicesOfAThreadHeldUp) {
    CScriptedHost host;
    constexpr size_t kSliceWords = 1024, kSlices = 40;
    constexpr size_t kWords = kSliceWords * kSlices - 100;  // a partial last slice
    std::vector<uint32_t> block(kWords, 0);
    CBlockSweeper sweeper(host, 3, kWords, kSliceWords);
    ASSERT_EQ(sweeper.Threads(), 4u);
    std::mutex m;
    std::condition_variable cv;
    std::thread::id held;
    size_t byOthers = 0;
    host.onCheckPoint = [&](size_t) {
        std::unique_lock<std::mutex> lock(m);
        if (held == std::thread::id()) {
            held = std::this_thread::get_id();
            // Long enough for the others to finish everything else; a split
            // without taking over leaves this run's other slices untouched.
            cv.wait_for(lock, std::chrono::seconds(10), [&] { return byOthers == kSlices - 1; });
            return;
        }
        if (std::this_thread::get_id() != held) {
            ++byOthers;
            cv.notify_all();
        }
    };
    ASSERT_TRUE(sweeper.Write(block.data(), 0x5A5A5A5Au));
    EXPECT_EQ(byOthers, kSlices - 1) << "the held-up thread's slices were left to it";
    EXPECT_EQ(host.checkPoints, kSlices);
    EXPECT_EQ(std::count(block.begin(), block.end(), 0x5A5A5A5Au), static_cast<ptrdiff_t>(kWords));

    block[3] = 0;
    block[kWords - 1] = 1;
    host.onCheckPoint = nullptr;
    uint64_t bad = 0;
    ASSERT_TRUE(sweeper.Verify(block.data(), 0x5A5A5A5Au, bad));
    EXPECT_EQ(bad, 2u);
}

// One helper or four: the same screen, the same count, whatever the damage
// and wherever it sits (in a slice one helper owns, in the partial last slice).
TEST(EnginePass, OneAndFourHelpersGiveTheSameReport) {
    struct Damage { size_t block, byte; };
    struct Case { const char* name; std::vector<Damage> damage; uint64_t bad; };
    const Case cases[] = {
        {"clean", {}, 0},
        {"slice 2, owned by helper 1 of 4", {{0, 2 * kOddSlice + 5}, {0, 2 * kOddSlice + 6}}, 1},
        {"first byte of slice 4, helper 2", {{1, 4 * kOddSlice}}, 1},
        {"last byte of slice 5, helper 3", {{1, 6 * kOddSlice - 1}}, 1},
        {"last words of the partial slice", {{2, kBlock - 1}, {2, kBlock - 8}}, 2},
        {"one in every slice of a block", {{1, 7}, {1, kOddSlice + 7}, {1, 2 * kOddSlice + 7}, {1, 3 * kOddSlice + 7},
                                           {1, 4 * kOddSlice + 7}, {1, 5 * kOddSlice + 7}, {1, 6 * kOddSlice + 7}}, 7},
    };
    for (const Case& c : cases) {
        std::vector<std::string> reports[2];
        uint64_t bad[2] = {};
        const unsigned helpers[2] = {1, 4};
        for (int i = 0; i < 2; ++i) {
            Fixture f(Helpers(helpers[i]));
            f.host.availableBytes = kThreeBlocks;
            std::set<unsigned> bytesSeen;
            f.host.afterFill = [&](const std::vector<void*>& blocks) {
                for (void* b : blocks)  // every byte written, the partial slice too
                    for (size_t k = 0; k < kBlock; ++k) bytesSeen.insert(static_cast<unsigned char*>(b)[k]);
                for (const Damage& d : c.damage) static_cast<uint8_t*>(blocks[d.block])[d.byte] ^= 0xFF;
            };
            f.pass.RunPass();
            EXPECT_EQ(f.pass.HelperThreads(), helpers[i]);
            EXPECT_EQ(bytesSeen, std::set<unsigned>{0x29}) << c.name;
            reports[i] = f.view.events;
            bad[i] = f.pass.BadWords();
            EXPECT_TRUE(f.host.live.empty());
        }
        EXPECT_EQ(bad[0], c.bad) << c.name;
        EXPECT_EQ(bad[1], c.bad) << c.name;
        EXPECT_EQ(reports[0], reports[1]) << c.name;
        EXPECT_EQ(reports[1][reports[1].size() - 4], "status Bad bytes:" + std::to_string(c.bad)) << c.name;
    }
    EXPECT_EQ(CSweepPool::LiveHelperThreads(), 0u);
}

namespace {
// A pause that really holds whoever reaches a check point, lifted from
// another thread after a moment.
class CPausingHost : public CScriptedHost {
public:
    void Pause() {
        std::lock_guard<std::mutex> g(m_mutex);
        m_paused = true;
        m_resumer = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            std::lock_guard<std::mutex> g2(m_mutex);
            m_paused = false;
            m_cv.notify_all();
        });
    }
    void WaitWhilePaused() override {
        CScriptedHost::WaitWhilePaused();
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [this] { return !m_paused; });
    }
    ~CPausingHost() override {
        if (m_resumer.joinable()) m_resumer.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_paused = false;
    std::thread m_resumer;
};
}  // namespace

// With four helpers, a pause or a cancel request at each check point in
// turn: a pause changes nothing in the report, a cancel ends the pass as
// cancelled, and either way no helper thread and no block is left.
TEST(EnginePass, PauseOrCancelAtEveryCheckPointWithFourHelpers) {
    std::vector<std::string> baseline;
    size_t checkPoints = 0;
    {
        Fixture f(Helpers(4));
        f.host.availableBytes = {2 * kBlock, kBlock};
        f.pass.RunPass();
        baseline = f.view.events;
        checkPoints = f.host.checkPoints;
    }
    ASSERT_GT(checkPoints, 2u * 2 * 7);  // every slice of both blocks, written and read, and the screen changes
    for (size_t k = 0; k < checkPoints; ++k) {
        for (bool cancel : {false, true}) {
            CRecordingView view;
            CPausingHost host;
            host.view = &view;
            host.availableBytes = {2 * kBlock, kBlock};
            host.onCheckPoint = [&](size_t n) {
                if (n != k) return;
                if (cancel)
                    host.cancel = true;
                else
                    host.Pause();
            };
            {
                CFillVerifyPass pass(host, view, EnglishText, Helpers(4));
                pass.RunPass();
            }
            EXPECT_EQ(CSweepPool::LiveHelperThreads(), 0u) << k;
            EXPECT_TRUE(host.live.empty()) << k;
            EXPECT_EQ(host.freed.size(), host.allocated.size()) << k;
            EXPECT_EQ(host.runs, 1) << k;
            ASSERT_FALSE(view.events.empty());
            EXPECT_EQ(view.events.back(), "tabs on") << k;
            if (cancel) {
                EXPECT_EQ(view.Statuses().back(), "Optimization canceled") << k;
            } else {
                EXPECT_EQ(view.events, baseline) << k;
            }
        }
    }
}

// Time spent paused inside a block is no part of its speed: a 1.5 s pause
// in the middle of a write and of a read leaves both lines at 2.00.
TEST(EnginePass, PausedTimeIsLeftOutOfTheSpeeds) {
    // Check points: 0 the start button, 1-7 the slices of the first write,
    // 8-10 its screen updates, 11-17 the second write, 18-20 its updates,
    // 21-27 the first read.
    for (size_t at : {size_t{4}, size_t{24}}) {
        Fixture f(Helpers(1));
        f.host.availableBytes = {2 * kBlock, kBlock};
        f.host.onCheckPoint = [&](size_t n) {
            if (n == at) {
                f.host.tick += 1500;
                f.host.pausedMs += 1500;
            }
        };
        f.pass.RunPass();
        int speedLines = 0;
        for (const std::string& line : f.view.Statuses()) {
            if (line.find("Speed") == std::string::npos) continue;
            ++speedLines;
            EXPECT_NE(line.find("Speed: 2.00 GB"), std::string::npos) << at << ": " << line;
        }
        EXPECT_EQ(speedLines, 4);
    }
}

// Where a one-byte pattern compresses to nothing, available memory stays high;
// the fill ends once one more block would take the commit charge above 90 %
// of the commit limit (10,000 pages here; a block is 500 pages).
TEST(EnginePass, FillStopsBeforeTheCommitLimit) {
    struct Case { const char* name; std::vector<size_t> commit; size_t limit; size_t blocks; };
    const Case cases[] = {
        {"climbing", {6000, 8000, 8600}, 10000, 3},
        {"exactly 90 % after the next block is still allowed", {8500, 8501}, 10000, 2},
        {"limit unknown", {}, 0, 5},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.host.availableBytes = {100 * kBlock};
        f.host.commitPages = c.commit;
        f.host.commitLimitPages = c.limit;
        f.host.failAllocation = 5;
        f.pass.RunPass();
        EXPECT_EQ(f.host.allocated.size(), c.blocks) << c.name;
        auto s = f.view.Statuses();
        EXPECT_EQ(std::count_if(s.begin(), s.end(), [](auto& x) { return x.rfind("Read:", 0) == 0; }),
                  static_cast<long>(c.blocks)) << c.name;
        EXPECT_EQ(s.back(), "Bad bytes:0") << c.name;
        EXPECT_TRUE(f.host.live.empty());
    }
}

// An exception out of the host mid-pass still frees every block and joins
// every helper.
TEST(EnginePass, BlocksAndHelpersGoWhenThePassIsLeftByAnException) {
    struct CThrowingHost : CScriptedHost {
        void QueryMemStatus(MemStatus& out) override {
            CScriptedHost::QueryMemStatus(out);
            if (statusQueries == 2) throw std::runtime_error("status");
        }
    };
    CRecordingView view;
    CThrowingHost host;
    host.availableBytes = {100 * kBlock};
    CFillVerifyPass pass(host, view, EnglishText, Helpers(4));
    EXPECT_THROW(pass.RunPass(), std::runtime_error);
    EXPECT_EQ(host.allocated.size(), 2u);
    EXPECT_TRUE(host.live.empty());
    EXPECT_EQ(CSweepPool::LiveHelperThreads(), 0u);
}

// The caller's own part may throw: the helpers still finish their parts
// (which use the caller's frame) before the exception goes on.
TEST(EngineSweepPool, CallersPartThrowsAfterTheHelpersAreDone) {
    std::atomic<int> finished{0};
    {
        CSweepPool pool(3);
        ASSERT_EQ(pool.Parts(), 4u);
        const std::thread::id caller = std::this_thread::get_id();
        EXPECT_THROW(pool.RunOnAll([&](unsigned k) {
            if (std::this_thread::get_id() == caller) {
                EXPECT_EQ(k, 3u);
                throw std::runtime_error("caller");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ++finished;
        }), std::runtime_error);
        EXPECT_EQ(finished, 3);
        EXPECT_EQ(CSweepPool::LiveHelperThreads(), 3u);
        pool.RunOnAll([&](unsigned) { ++finished; });  // still usable
        EXPECT_EQ(finished, 7);
    }
    EXPECT_EQ(CSweepPool::LiveHelperThreads(), 0u);
}
