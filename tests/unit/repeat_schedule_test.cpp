/*
 * Checks how a repeat index becomes an interval and an entry text, and how CRepeatDue keeps one
 * pending due time. Schedule sets that time from a pass start, and TakeIfDue hands it out once and
 * clears it. Times are plain second counts supplied by the tests, so no case waits for a real
 * clock.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/repeat_schedule.h"

namespace {

TEST(RepeatSchedule, IntervalFromIndex) {
    struct Case {
        int index;
        int64_t seconds;
    };
    // Zero and negative indexes mean half an hour, and a positive index is a number of hours. The
    // largest int gives 7,730,941,129,200 seconds, so the product must be formed in 64 bits.
    const Case cases[] = {
        {0, 1800}, {-1, 1800}, {-100000, 1800}, {1, 3600}, {2, 7200}, {10, 36000},
        {11, 39600}, {2147483647, 2147483647LL * 3600},  // outside the list: that many hours, no overflow
    };
    for (const Case& c : cases) EXPECT_EQ(RepeatIntervalSeconds(c.index), c.seconds) << c.index;
}

TEST(RepeatSchedule, EntryTexts) {
    auto text = [](int i) { return RepeatEntryText(i, u"Repeat in", u"Minutes", u"Hour", u"Hours"); };
    EXPECT_EQ(text(0), u"Repeat in 30 Minutes");
    EXPECT_EQ(text(1), u"Repeat in: 1 Hour");
    EXPECT_EQ(text(2), u"Repeat in: 2 Hours");
    EXPECT_EQ(text(10), u"Repeat in: 10 Hours");
    EXPECT_EQ(RepeatEntryText(3, u"Wiederholen in", u"Minuten", u"Stunde", u"Stunden"), u"Wiederholen in: 3 Stunden");
}

TEST(RepeatSchedule, NothingIsDueBeforeTheFirstPass) {
    CRepeatDue due;
    EXPECT_EQ(due.Get(), kNoDueTime);
    // Even the largest possible time must not fire while nothing is scheduled.
    for (int64_t now : {int64_t{0}, int64_t{1700000000}, INT64_MAX}) EXPECT_FALSE(due.TakeIfDue(now));
}

TEST(RepeatSchedule, DueOneIntervalAfterThePassStartAndTakenOnce) {
    const int64_t noon = 1700000000;
    struct Case {
        int index;
        int64_t due;
    };
    for (const Case& c : {Case{0, noon + 1800}, Case{1, noon + 3600}, Case{10, noon + 36000}}) {
        CRepeatDue due;
        due.Schedule(noon, c.index);
        EXPECT_EQ(due.Get(), c.due);
        EXPECT_FALSE(due.TakeIfDue(c.due - 1));
        EXPECT_EQ(due.Get(), c.due);
        EXPECT_TRUE(due.TakeIfDue(c.due));
        EXPECT_EQ(due.Get(), kNoDueTime);
        EXPECT_FALSE(due.TakeIfDue(c.due + 100000));
    }
}

TEST(RepeatSchedule, LateCheckStillFiresAndANewScheduleReplacesThePendingOne) {
    CRepeatDue due;
    // The second call wins: 2000 + 1800 = 3800, not the 1000 + 3600 = 4600 of the first.
    due.Schedule(1000, 1);
    due.Schedule(2000, 0);  // a later pass start sets its own due time
    EXPECT_EQ(due.Get(), 3800);
    EXPECT_TRUE(due.TakeIfDue(999999));
    due.Clear();
    EXPECT_FALSE(due.TakeIfDue(999999));
}

TEST(RepeatSchedule, ConcurrentTakersFireExactlyOnce) {
    for (int round = 0; round < 200; ++round) {
        CRepeatDue due;
        due.Schedule(0, 0);
        int fired[4] = {};
        std::thread t[4];
        // The index is captured by value because the loop changes it while threads start. Each
        // thread writes its own slot, and the slots are read after the joins, so they need no
        // lock.
        for (int i = 0; i < 4; ++i) t[i] = std::thread([&, i] { fired[i] = due.TakeIfDue(5000) ? 1 : 0; });
        for (auto& th : t) th.join();
        ASSERT_EQ(fired[0] + fired[1] + fired[2] + fired[3], 1) << round;
    }
}

}  // namespace
