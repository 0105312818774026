#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <limits>

#include "engine/pass_worker_win.h"
#include "engine/repeat_schedule.h"
#include "engine/repeat_schedule_win.h"
#include "engine_win_test_util.h"
#include "settings/setting_win.h"

using namespace engine_test;

namespace {

// Small real blocks and a scripted memory status: the pass's logic runs on
// its real thread without filling the machine's memory.
constexpr size_t kBlock = size_t{4} << 20;
constexpr size_t kPage = 4096;
constexpr size_t kTotalPages = 100000;

class PassWorker : public ::testing::Test {
protected:
    void SetUp() override { UseEnglishTexts(); }

    // Available bytes after each block, the last one repeated.
    PassWorkerOptions Options(std::vector<uint64_t> available) {
        PassWorkerOptions o;
        o.config = PassConfig{kBlock, int64_t{kBlock}, 256 * 1024};
        o.memStatus = [this, available](MemStatus& s) {
            size_t n = queries++;
            if (onQuery) onQuery(n);
            s = MemStatus{};
            s.PageSize = kPage;
            s.PhysicalTotal = kTotalPages;
            s.PhysicalAvailable = available[n < available.size() ? n : available.size() - 1] / kPage;
        };
        o.scheduleNextPass = [this] { ++schedules; };
        o.startWorkingSetRun = [this](ILogSink& log) {
            runLog = &log;
            ++runs;
        };
        return o;
    }
    void RunToEnd(CPassWorker& w) {
        w.StartOrCancelPass();
        ASSERT_TRUE(WaitUntil([&] { return !w.ThreadHandle(); }, 60000));
    }
    std::vector<std::string> Masked() {
        std::vector<std::string> out;
        for (const auto& e : view.Events()) out.push_back(MaskSpeed(e));
        return out;
    }
    static bool HasRead(const std::vector<std::string>& events) {
        for (const auto& e : events)
            if (e.rfind("status Read", 0) == 0) return true;
        return false;
    }

    CViewRecorder view;
    std::atomic<size_t> queries{0};
    std::function<void(size_t)> onQuery;
    std::atomic<int> schedules{0}, runs{0};
    ILogSink* runLog = nullptr;
};

const std::vector<uint64_t> kTwoBlocks = {2 * kBlock, kBlock};

}  // namespace

TEST_F(PassWorker, WholePassWithEnglishTexts) {
    CPassWorker w(view, Options(kTwoBlocks));
    RunToEnd(w);
    const std::string write = "status Write Speed: #.## GB / sec.";
    const std::string read = "status Read: Speed: #.## GB / sec.";
    const std::vector<std::string> expected = {
        "log =... ", "tabs off", "pause shown", "pause Pause", "start Cancel optimization",
        write, "sample 979", "progress 979",
        write, "sample 989", "progress 989",
        read, "sample 989", "progress 989",
        read, "sample 989", "progress 989",
        "log =", "progress 1000", "start Start optimization", "status Bad bytes:0",
        "pause hidden", "pause Pause", "tabs on",
    };
    auto events = Masked();
    // Speed figures may read "inf" on a fast machine with a coarse tick.
    for (auto& e : events)
        if (e.find("Speed: inf GB") != std::string::npos) e.replace(e.find("inf"), 3, "#.##");
    EXPECT_EQ(events, expected);
    EXPECT_EQ(schedules, 1);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(runLog, &view.RunLog());
    EXPECT_FALSE(w.IsRunning());
    EXPECT_FALSE(w.CancelRequested());
}

TEST_F(PassWorker, EveryByteHoldsTheThreadsFirstDraw) {
    PassWorkerOptions o = Options(kTwoBlocks);
    std::vector<uint8_t> seen;
    o.afterFill = [&](const std::vector<void*>& blocks) {
        for (void* b : blocks) {
            const uint8_t* p = static_cast<const uint8_t*>(b);
            for (size_t i = 0; i < kBlock; ++i)
                if (p[i] != 0x29) seen.push_back(p[i]);
        }
        seen.push_back(static_cast<uint8_t>(blocks.size()));
    };
    CPassWorker w(view, std::move(o));
    RunToEnd(w);
    EXPECT_EQ(seen, std::vector<uint8_t>{2});  // two blocks, nothing but 0x29 in them
}

TEST_F(PassWorker, FirstAllocationFails) {
    PassWorkerOptions o = Options(kTwoBlocks);
    o.config.blockBytes = std::numeric_limits<size_t>::max() / 2 + 1;  // no heap grants this
    CPassWorker w(view, std::move(o));
    RunToEnd(w);
    const std::vector<std::string> expected = {
        "log =... ", "tabs off", "pause shown", "pause Pause", "start Cancel optimization",
        "log =", "progress 1000", "start Start optimization", "status Bad bytes:0",
        "pause hidden", "pause Pause", "tabs on",
    };
    EXPECT_EQ(view.Events(), expected);
    EXPECT_EQ(runs, 1);
}

TEST_F(PassWorker, CancelDuringTheFill) {
    CPassWorker w(view, Options({100 * kBlock}));
    onQuery = [&](size_t n) {
        if (n == 1) w.StartOrCancelPass();  // the button, while block 3 is next
    };
    RunToEnd(w);
    auto events = view.Events();
    EXPECT_FALSE(HasRead(events));
    auto s = view.Statuses();
    ASSERT_GE(s.size(), 2u);
    EXPECT_EQ(s[s.size() - 2], "Bad bytes:0");
    EXPECT_EQ(s.back(), "Optimization canceled");
    EXPECT_EQ(runs, 1);  // a working-set run still starts
    EXPECT_EQ(queries, 2u);  // block 3 was written, then the pass stopped
    EXPECT_FALSE(w.CancelRequested());  // cleared at the end of the run
}

// Corruption injected between the phases: one changed byte and one fully
// changed word, in different blocks, count one each.
TEST_F(PassWorker, BadWordsCountOncePerWord) {
    PassWorkerOptions o = Options(kTwoBlocks);
    o.afterFill = [](const std::vector<void*>& blocks) {
        static_cast<uint8_t*>(blocks[0])[12345] = 0x00;
        uint32_t* word = static_cast<uint32_t*>(blocks[1]) + 999;
        *word = ~*word;
    };
    CPassWorker w(view, std::move(o));
    RunToEnd(w);
    EXPECT_EQ(view.Statuses().back(), "Bad bytes:2");
}

TEST_F(PassWorker, PauseFreezesThePassAndResumeContinues) {
    CEvent reached, proceed;
    CPassWorker w(view, Options(kTwoBlocks));
    onQuery = [&](size_t n) {
        if (n == 0) {
            reached.Set();
            proceed.Wait();
        }
    };
    w.StartOrCancelPass();
    ASSERT_TRUE(reached.Wait());
    w.TogglePause();
    proceed.Set();
    Sleep(300);
    auto frozen = view.Events();
    size_t frozenQueries = queries;
    Sleep(300);
    EXPECT_EQ(view.Events(), frozen);  // nothing changes on screen
    EXPECT_EQ(queries, frozenQueries);  // and the pass makes no progress
    ASSERT_GE(frozen.size(), 2u);
    EXPECT_EQ(frozen[frozen.size() - 2], "start off");
    EXPECT_EQ(frozen.back(), "pause Resume");
    EXPECT_TRUE(w.IsRunning());

    w.TogglePause();  // pressed a second time
    // The pause is accounted for, so the speed lines can leave it out.
    EXPECT_GE(w.PausedMs(), 550u);
    ASSERT_TRUE(WaitUntil([&] { return !w.ThreadHandle(); }, 60000));
    auto events = view.Events();
    ASSERT_GT(events.size(), frozen.size() + 2);
    EXPECT_EQ(events[frozen.size()], "pause Pause");
    EXPECT_EQ(events[frozen.size() + 1], "start on");
    EXPECT_TRUE(HasRead(events));
    EXPECT_EQ(view.Statuses().back(), "Bad bytes:0");
}

// The repeat timer finds its due time while the pass is paused: the pass is
// cancelled, but only takes notice once resumed.
TEST_F(PassWorker, DueTimeWhilePausedCancelsAfterResume) {
    CEvent reached, proceed;
    CPassWorker w(view, Options({100 * kBlock}));
    onQuery = [&](size_t n) {
        if (n == 0) {
            reached.Set();
            proceed.Wait();
        }
    };
    w.StartOrCancelPass();
    ASSERT_TRUE(reached.Wait());
    w.TogglePause();
    proceed.Set();
    Sleep(100);

    DueTime().Schedule(0, 0);  // long past
    EXPECT_TRUE(OnRepeatTimer([&] { return w.StartOrCancelPass(); }));
    EXPECT_EQ(DueTime().Get(), kNoDueTime);
    EXPECT_TRUE(w.CancelRequested());
    Sleep(200);
    EXPECT_TRUE(w.IsRunning());  // still held by the pause
    auto frozen = view.Events();
    EXPECT_EQ(frozen.back(), "pause Resume");

    w.TogglePause();
    ASSERT_TRUE(WaitUntil([&] { return !w.ThreadHandle(); }, 60000));
    EXPECT_FALSE(HasRead(view.Events()));
    EXPECT_EQ(view.Statuses().back(), "Optimization canceled");
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(queries, 1u);  // the block after the pause was written, then the pass stopped
}

// Without a schedule of its own the pass sets the program's due time.
TEST_F(PassWorker, PassStartSetsTheDueTime) {
    PassWorkerOptions o = Options(kTwoBlocks);
    o.scheduleNextPass = nullptr;
    DueTime().Clear();
    int64_t before = static_cast<int64_t>(time(nullptr));
    CPassWorker w(view, std::move(o));
    RunToEnd(w);
    int64_t after = static_cast<int64_t>(time(nullptr));
    int64_t interval = RepeatIntervalSeconds(Settings::m_test_lops.Value());
    EXPECT_GE(DueTime().Get(), before + interval);
    EXPECT_LE(DueTime().Get(), after + interval);
    DueTime().Clear();
}
