/*
 * Checks the text built from seconds, byte counts, busy reasons and clean reports by comparing
 * whole strings. A small lookup function supplies the wording, so an expected string shows both
 * which text id was picked and where its %1 and %2 were filled in. The last test builds its report
 * by hand, without running a clean.
 */
#include <gtest/gtest.h>

#include "reclaim/auto_clean_texts.h"

namespace {

const char16_t* FakeText(int id) {
    switch (id) {
    case kTextSecondsShort: return u"s";
    case kTextMinutesShort: return u"min";
    case kTextDecimalSeparator: return u",";
    case kTextBusyFullScreen: return u"full screen";
    case kTextBusyDirect3D: return u"d3d";
    case kTextBusyPresentation: return u"presenting";
    case kTextBusyProgram: return u"%1 runs";
    case kTextCleanPostponed: return u"clean waits: %1.";
    case kTextPassPostponed: return u"pass waits: %1.";
    case kTextPostponedRuns: return u"runs after %1 (%2).";
    case kTextTriggerReached: return u"load %1 reached %2.";
    case kTextBalloonFreed: return u"%1 freed: %2";
    // The ampersand must be gone from the balloon, which is expected to read "Working sets".
    case 452: return u"&Working sets";
    case 455: return u"Standby list";
    // Null stands for a text the table lacks, which the balloon test relies on for its registry
    // row.
    default: return nullptr;
    }
}

TEST(AutoCleanTexts, DurationsAmountsAndReasons) {
    EXPECT_EQ(Duration(FakeText, 0), u"0 s");
    EXPECT_EQ(Duration(FakeText, 59), u"59 s");
    EXPECT_EQ(Duration(FakeText, 60), u"1 min");
    EXPECT_EQ(Duration(FakeText, 61), u"2 min");  // rounded up: it waited more than a minute
    EXPECT_EQ(Duration(FakeText, -5), u"0 s");
    EXPECT_EQ(Amount(FakeText, 0), u"0 MB");
    EXPECT_EQ(Amount(FakeText, -100), u"0 MB");
    EXPECT_EQ(Amount(FakeText, int64_t{1023} << 20), u"1023 MB");
    // 1536 / 1024 gives 1.5, and the comma comes from kTextDecimalSeparator.
    EXPECT_EQ(Amount(FakeText, int64_t{1536} << 20), u"1,5 GB");
    EXPECT_EQ(PostponedLine(FakeText, AutoWork::Clean, {BusyKind::FullScreen, {}}), u"clean waits: full screen.");
    EXPECT_EQ(PostponedLine(FakeText, AutoWork::Pass, {BusyKind::PausedProgram, u"game.exe"}),
              u"pass waits: game.exe runs.");
    // 125 s is two full minutes and 5 s, so it rounds up to 3.
    EXPECT_EQ(PostponedRunsLine(FakeText, 125, {BusyKind::Presentation, {}}), u"runs after 3 min (presenting).");
    EXPECT_EQ(BusyText(FakeText, {BusyKind::Direct3D, {}}), u"d3d");
    EXPECT_EQ(BusyText(FakeText, {}), u"");
    EXPECT_EQ(TriggerLine(FakeText, 91, 80), u"load 91 % reached 80 %.");
}

TEST(AutoCleanTexts, BalloonNamesOnlyEmptiedAreasAndSumsWhatWasFreed) {
    CleanReport report;
    auto row = [](AreaId id, AreaStatus status, int64_t freedMB) {
        CleanRow r;
        r.id = id;
        r.result.status = status;
        r.freedBytes = freedMB << 20;
        return r;
    };
    // 700 + 900 = 1600 MB, or 1.56 GB, shown as 1,6; subtracting the 40 would give 1560 MB and
    // 1,5.
    report.rows = {row(AreaId::WorkingSets, AreaStatus::Done, 700), row(AreaId::SystemFileCache, AreaStatus::NotPermitted, 0),
                   row(AreaId::StandbyList, AreaStatus::Done, 900), row(AreaId::RegistryCache, AreaStatus::Done, -40)};
    // Memory taken meanwhile (a negative row) does not lower the sum; an area
    // without a text falls back to its short name.
    EXPECT_EQ(BalloonText(FakeText, report), u"1,6 GB freed: Working sets, Standby list, registry");
    report.rows.clear();
    EXPECT_EQ(BalloonText(FakeText, report), u"0 MB freed: ");
}

}  // namespace
