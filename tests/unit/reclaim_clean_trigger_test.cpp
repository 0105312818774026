#include <gtest/gtest.h>

#include <vector>

#include "reclaim/clean_trigger.h"
#include "reclaim/postponed_work.h"

namespace {

// Feeds one load sample every 500 ms from `from` for `seconds`; returns the
// seconds (since `from`) at which a clean started.
std::vector<int64_t> Drive(CCleanTrigger& trigger, int64_t from, int64_t seconds, int load) {
    std::vector<int64_t> cleans;
    for (int64_t halfSec = 0; halfSec < seconds * 2; ++halfSec) {
        const int64_t now = from + halfSec / 2;
        if (trigger.OnSample(now, load)) cleans.push_back(now - from);
    }
    return cleans;
}

TEST(CleanTrigger, StoredThresholdsAndCoolDownMinutes) {
    EXPECT_EQ(ThresholdFromStored(0), kThresholdOff);
    for (int t : kThresholdChoices) EXPECT_EQ(ThresholdFromStored(t), t);
    for (int byHand : {1, 69, 71, 99}) EXPECT_EQ(ThresholdFromStored(byHand), byHand);
    for (int bad : {-1, 100, 101, 2147483647, -2147483647 - 1}) EXPECT_EQ(ThresholdFromStored(bad), kThresholdOff) << bad;
    struct Case {
        int64_t minutes, seconds;
    };
    for (const Case& c : {Case{5, 300}, Case{1, 60}, Case{0, 60}, Case{-7, 60}, Case{60, 3600}, Case{61, 3600},
                          Case{INT64_MAX, 3600}})
        EXPECT_EQ(CoolDownSecondsFromMinutes(c.minutes), c.seconds) << c.minutes;
}

TEST(CleanTrigger, OffNeverCleans) {
    CCleanTrigger trigger;
    EXPECT_TRUE(Drive(trigger, 1000, 3600, 100).empty());
}

// A load no clean can lower, for four hours: cleans at 0, then after 5, 10,
// 20, 40 minutes, then at most once an hour. No loop.
TEST(CleanTrigger, HighLoadForHoursBacksOffToOncePerHour) {
    struct Case {
        int64_t baseSeconds;
        int64_t hours;
        std::vector<int64_t> expectedMinutes;
    };
    const Case cases[] = {
        {300, 4, {0, 5, 15, 35, 75, 135, 195}},
        {60, 2, {0, 1, 3, 7, 15, 31, 63}},  // the minimum: 1, 2, 4, ... 32 min, then the 1-hour cap
        {3600, 3, {0, 60, 120}},
    };
    for (const Case& c : cases) {
        CCleanTrigger trigger;
        trigger.SetBaseCoolDown(c.baseSeconds);
        trigger.SetThreshold(80);
        const std::vector<int64_t> cleans = Drive(trigger, 1'700'000'000, c.hours * 3600, 97);
        std::vector<int64_t> minutes;
        for (int64_t s : cleans) minutes.push_back(s / 60);
        EXPECT_EQ(minutes, c.expectedMinutes) << c.baseSeconds;
        for (size_t i = 1; i < cleans.size(); ++i) {
            EXPECT_GE(cleans[i] - cleans[i - 1], c.baseSeconds);
            EXPECT_LE(cleans[i] - cleans[i - 1], kMaxCoolDownSeconds);
        }
    }
}

TEST(CleanTrigger, BackOffResetsOnlyBelowThresholdMinusFive) {
    CCleanTrigger trigger;
    trigger.SetThreshold(80);
    int64_t t = 0;
    ASSERT_EQ(Drive(trigger, t, 3000, 90).size(), 4u);  // 0, 5, 15, 35 min; 75 is not yet
    t += 3000;
    EXPECT_EQ(trigger.CurrentCoolDown(), 2400);
    // 76 % is below the threshold but within the hysteresis: the back-off stays.
    Drive(trigger, t, 10, 76);
    t += 10;
    EXPECT_EQ(trigger.CurrentCoolDown(), 2400);
    // 74 % is below 80 - 5: reset to the base.
    Drive(trigger, t, 10, 74);
    t += 10;
    EXPECT_EQ(trigger.CurrentCoolDown(), 300);
    // The wait after the last clean still holds (clean at 2100 s, next not before 4500 s).
    EXPECT_TRUE(Drive(trigger, t, 4500 - t, 95).empty());
    EXPECT_EQ(Drive(trigger, 4500, 1, 95), std::vector<int64_t>{0});
    EXPECT_EQ(trigger.CurrentCoolDown(), 300);
}

// A load swinging across the threshold every few seconds cleans at most once per base cool-down.
TEST(CleanTrigger, SwingingLoadCleansAtMostOncePerCoolDown) {
    CCleanTrigger trigger;
    trigger.SetThreshold(70);
    std::vector<int64_t> cleans;
    for (int64_t halfSec = 0; halfSec < 2 * 3600 * 2; ++halfSec) {
        const int load = (halfSec / 6) % 2 ? 95 : 40;
        if (trigger.OnSample(halfSec / 2, load)) cleans.push_back(halfSec / 2);
    }
    ASSERT_FALSE(cleans.empty());
    EXPECT_LE(cleans.size(), static_cast<size_t>(2 * 3600 / 300 + 1));
    for (size_t i = 1; i < cleans.size(); ++i) EXPECT_GE(cleans[i] - cleans[i - 1], 300);
}

TEST(CleanTrigger, RetryOwesTheCleanAgainWithoutDoubling) {
    CCleanTrigger trigger;
    trigger.SetThreshold(90);
    ASSERT_TRUE(trigger.OnSample(10, 91));
    trigger.Retry();  // another clean was running
    EXPECT_TRUE(trigger.OnSample(11, 91));
    EXPECT_EQ(trigger.CurrentCoolDown(), 300);
    EXPECT_FALSE(trigger.OnSample(12, 91));
    // A clean that started late (postponed) counts its cool-down from its start.
    trigger.StartedAt(1000);
    EXPECT_FALSE(trigger.OnSample(1299, 91));
    EXPECT_TRUE(trigger.OnSample(1300, 91));
    // A changed threshold starts afresh.
    trigger.SetThreshold(85);
    EXPECT_TRUE(trigger.OnSample(13, 91));
}

TEST(PostponedWork, WaitsWhileBusyRunsAfterAndSaysWhy) {
    CPostponedWork work;
    EXPECT_FALSE(work.WantsBusyCheck(0));
    work.Request(100);
    ASSERT_TRUE(work.WantsBusyCheck(100));
    const BusyReason game{BusyKind::FullScreen, {}};
    const BusyReason listed{BusyKind::PausedProgram, u"game.exe"};
    auto step = work.OnBusyState(100, game);
    EXPECT_FALSE(step.run);
    EXPECT_TRUE(step.startedWaiting);
    EXPECT_EQ(step.reason, game);
    // Looked at again only every few seconds, and said once per reason.
    EXPECT_FALSE(work.WantsBusyCheck(101));
    int64_t now = 100;
    for (int i = 0; i < 100; ++i) {
        now += kBusyRecheckSeconds;
        ASSERT_TRUE(work.WantsBusyCheck(now));
        step = work.OnBusyState(now, i < 50 ? game : listed);
        EXPECT_FALSE(step.run);
        EXPECT_EQ(step.startedWaiting, i == 50) << i;
    }
    // A second request while waiting is the same work, not a second one.
    work.Request(now);
    now += kBusyRecheckSeconds;
    step = work.OnBusyState(now, {});
    EXPECT_TRUE(step.run);
    EXPECT_TRUE(step.waited);
    EXPECT_EQ(step.reason, listed);
    EXPECT_EQ(step.waitedSeconds, now - 100);
    EXPECT_FALSE(work.Pending());
    EXPECT_FALSE(work.OnBusyState(now + 10, {}).run);
}

TEST(PostponedWork, NotBusyRunsAtOnceAndRetryKeepsItDue) {
    CPostponedWork work;
    work.Request(5);
    auto step = work.OnBusyState(5, {});
    EXPECT_TRUE(step.run);
    EXPECT_FALSE(step.waited);
    work.Retry(5);  // could not start
    EXPECT_TRUE(work.WantsBusyCheck(5));
    EXPECT_TRUE(work.OnBusyState(6, {}).run);
    work.Request(7);
    work.Drop();
    EXPECT_FALSE(work.WantsBusyCheck(8));
}

TEST(PauseList, ParsedFoldedAndMatched) {
    EXPECT_EQ(ParsePauseList(u" Game.EXE; \"C:\\Games\\Other.exe\" ,player,,game.exe ;"),
              (std::vector<std::u16string>{u"game.exe", u"other.exe", u"player.exe"}));
    EXPECT_TRUE(ParsePauseList(u"").empty());
    EXPECT_TRUE(ParsePauseList(u" ; , ").empty());
    const auto list = ParsePauseList(u"game.exe;Ärger.exe");
    EXPECT_EQ(FirstListedProgram(list, {u"explorer.exe", u"GAME.EXE"}), u"game.exe");
    EXPECT_EQ(FirstListedProgram(list, {u"ärger.EXE"}), u"ärger.exe");
    EXPECT_EQ(FirstListedProgram(list, {u"game.exe.bak", u"gam.exe"}), u"");
    EXPECT_EQ(FirstListedProgram({}, {u"game.exe"}), u"");
}

}  // namespace
