// The clean's core: result mapping, the areas against a scripted system,
// the runner's rows, the INI values and the rebound arithmetic.
#include <gtest/gtest.h>

#include "reclaim/clean_options.h"
#include "reclaim/clean_rebound.h"
#include "reclaim/clean_run.h"
#include "reclaim/memory_areas.h"
#include "reclaim_clean_fake.h"

namespace {

constexpr uint64_t MiB = 1ull << 20;

// The raw code survives only in a Failed result; the other statuses carry 0. For Nt outcomes
// success means the top bit is clear, so 0x103 is Done while 0x80000005 is not.
TEST(CleanResult, EveryOutcomeMapsToItsStatus) {
    struct Case {
        SysOutcome outcome;
        AreaStatus status;
        uint32_t code;
    } cases[] = {
        {SysOutcome::NotExported(), AreaStatus::NotSupported, 0},
        {SysOutcome::NoPrivilege(), AreaStatus::NotPermitted, 0},
        {SysOutcome::Nt(0), AreaStatus::Done, 0},
        {SysOutcome::Nt(0x00000103), AreaStatus::Done, 0},       // STATUS_PENDING is a success
        {SysOutcome::Nt(0xC0000002), AreaStatus::NotSupported, 0},  // not implemented
        {SysOutcome::Nt(0xC0000003), AreaStatus::NotSupported, 0},  // invalid info class
        {SysOutcome::Nt(0xC00000BB), AreaStatus::NotSupported, 0},  // not supported
        {SysOutcome::Nt(0xC0000022), AreaStatus::NotPermitted, 0},  // access denied
        {SysOutcome::Nt(0xC0000061), AreaStatus::NotPermitted, 0},  // privilege not held
        {SysOutcome::Nt(0xC0000005), AreaStatus::Failed, 0xC0000005},
        {SysOutcome::Nt(0x80000005), AreaStatus::Failed, 0x80000005},  // a warning is no success
        {SysOutcome::Win(0), AreaStatus::Done, 0},
        {SysOutcome::Win(120), AreaStatus::NotSupported, 0},
        {SysOutcome::Win(50), AreaStatus::NotSupported, 0},
        {SysOutcome::Win(1), AreaStatus::NotSupported, 0},
        {SysOutcome::Win(5), AreaStatus::NotPermitted, 0},
        {SysOutcome::Win(1314), AreaStatus::NotPermitted, 0},
        {SysOutcome::Win(87), AreaStatus::Failed, 87},
    };
    for (const Case& c : cases) {
        const AreaResult r = ResultOf(c.outcome);
        // All cases share this line, so the message has to say which outcome failed.
        EXPECT_EQ(r.status, c.status) << static_cast<int>(c.outcome.kind) << " " << std::hex << c.outcome.code;
        EXPECT_EQ(r.code, c.code) << std::hex << c.outcome.code;
    }
}

// The numbers in the "memlist" names are the values of MemoryListCommand, so renumbering that enum
// breaks this table.
TEST(CleanAreas, EachAreaMakesItsOwnCallAndTimesIt) {
    const struct {
        AreaId id;
        const char* call;
    } cases[] = {
        {AreaId::SystemFileCache, "filecache"}, {AreaId::ModifiedList, "memlist 3"},
        {AreaId::StandbyList, "memlist 4"},     {AreaId::LowPriorityStandby, "memlist 5"},
        {AreaId::CombinedPages, "combine"},     {AreaId::RegistryCache, "registry"},
    };
    for (const auto& c : cases) {
        // A fresh system per case keeps the log down to the one call the area makes.
        CFakeCleanSystem sys;
        // Differs from the default of 2, so the measured time must come from the clock around this
        // call.
        sys.callMs = 3.5;
        auto area = MakeArea(c.id, {});
        ASSERT_TRUE(area);
        EXPECT_EQ(area->Id(), c.id);
        EXPECT_EQ(area->NeedsAdmin(), AreaInfoOf(c.id).needsAdmin);
        const AreaResult r = area->Empty(sys);
        EXPECT_EQ(sys.calls, std::vector<std::string>{c.call});
        EXPECT_EQ(r.status, AreaStatus::Done);
        EXPECT_DOUBLE_EQ(r.ms, 3.5);
        // The same area object runs again with a scripted refusal, so its second result must not
        // depend on the first.
        sys.outcomes[c.call] = SysOutcome::NoPrivilege();
        EXPECT_EQ(area->Empty(sys).status, AreaStatus::NotPermitted) << c.call;
    }
}

TEST(CleanAreas, WorkingSetsLeaveForegroundAndExcludedAloneAndPauseBetweenBatches) {
    CFakeCleanSystem sys;
    // Id 0 is passed over silently: it is neither trimmed nor counted as skipped.
    sys.processes = {0, 10, 11, 12, 13, 14, 15, 16};
    sys.foreground = 12;
    sys.names = {{13, u"Game.EXE"}, {15, u"other.exe"}};
    sys.unopenable = {16};
    CleanOptions o;
    o.excludedNames = {u"game.exe"};
    o.batchSize = 2;
    o.batchPauseMs = 7;
    // With a batch size of 2, each attempted trim counts towards the batch. The foreground process
    // 12 is dropped before any attempt and takes no slot, while 13 takes one because its exclusion
    // is found out only inside TrimProcess. The batches are therefore 10 and 11, 13 and 14, 15 and
    // 16, with a pause even after the last.
    const AreaResult r = MakeArea(AreaId::WorkingSets, o)->Empty(sys);
    const std::vector<std::string> expected = {"list",    "trim 10", "trim 11", "sleep 7", "trim 13",
                                               "trim 14", "sleep 7", "trim 15", "trim 16", "sleep 7"};
    EXPECT_EQ(sys.calls, expected);
    EXPECT_EQ(r.status, AreaStatus::Done);
    // Process 16 could not be opened and appears in neither count, so items and skipped add up to
    // 6 of the 7 nonzero ids.
    EXPECT_EQ(r.items, 4u);    // 10, 11, 14, 15
    EXPECT_EQ(r.skipped, 2u);  // foreground 12, excluded 13
    // The clock moved 24 ms in total: six attempts at 0.5 ms and three pauses of 7 ms. Only the 3
    // ms of attempts are reported.
    EXPECT_DOUBLE_EQ(r.ms, 6 * 0.5);  // the pauses are not our work
}

TEST(CleanAreas, WorkingSetsReportAProcessListThatCannotBeRead) {
    CFakeCleanSystem sys;
    sys.listError = 8;
    const AreaResult r = MakeArea(AreaId::WorkingSets, {})->Empty(sys);
    EXPECT_EQ(r.status, AreaStatus::Failed);
    // The error from the process list is passed on unchanged.
    EXPECT_EQ(r.code, 8u);
}

TEST(CleanAreas, VolumesAreDoneWhenAnyWasFlushedElseGiveTheFirstReason) {
    CFakeCleanSystem sys;
    sys.volumes = {u'C', u'D', u'E'};
    // One refused volume only raises the skipped count, since C and E still succeed.
    sys.outcomes["volume D"] = SysOutcome::Win(5);
    auto area = MakeArea(AreaId::ModifiedFileCache, {});
    AreaResult r = area->Empty(sys);
    EXPECT_EQ(r.status, AreaStatus::Done);
    EXPECT_EQ(r.items, 2u);
    EXPECT_EQ(r.skipped, 1u);
    // Now all three fail, as D keeps its earlier script. C comes first, so its code 5 decides the
    // status and the 21 from E does not.
    sys.outcomes["volume C"] = SysOutcome::Win(5);
    sys.outcomes["volume E"] = SysOutcome::Win(21);
    r = area->Empty(sys);
    EXPECT_EQ(r.status, AreaStatus::NotPermitted);
    EXPECT_EQ(r.skipped, 3u);
}

TEST(CleanRun, RowsAreTheChosenAreasInOrderWithWhatEachFreed) {
    CFakeCleanSystem sys;
    sys.processes = {10, 11};
    sys.outcomes["combine"] = SysOutcome::NotExported();
    // The bits are combined out of order on purpose: rows follow the fixed area order, not the
    // order of choosing.
    const AreaMask chosen = AreaBit(AreaId::RegistryCache) | AreaBit(AreaId::WorkingSets) |
                            AreaBit(AreaId::CombinedPages) | AreaBit(AreaId::StandbyList);
    const CleanReport rep = RunClean(chosen, {}, sys);
    ASSERT_EQ(rep.rows.size(), 4u);
    EXPECT_EQ(rep.rows[0].id, AreaId::WorkingSets);
    EXPECT_EQ(rep.rows[1].id, AreaId::StandbyList);
    EXPECT_EQ(rep.rows[2].id, AreaId::CombinedPages);
    EXPECT_EQ(rep.rows[3].id, AreaId::RegistryCache);
    // Two processes at 1 MiB each; the standby row below gets the 10 MiB of a single call.
    EXPECT_EQ(rep.rows[0].freedBytes, static_cast<int64_t>(2 * MiB));
    EXPECT_EQ(rep.rows[1].freedBytes, static_cast<int64_t>(10 * MiB));
    EXPECT_EQ(rep.rows[2].result.status, AreaStatus::NotSupported);
    EXPECT_EQ(rep.rows[2].freedBytes, 0);
    // 2 + 10 + 0 + 10 MiB: the unsupported combine call frees nothing, yet still gets its own row.
    EXPECT_EQ(rep.after.availPhysBytes - rep.before.availPhysBytes, 22 * MiB);
    // Two trims at 0.5 ms, then three calls at 2 ms; the failed combine call costs time as well.
    EXPECT_DOUBLE_EQ(rep.totalMs, 1.0 + 2 + 2 + 2);
    // The snapshots enclose the work, so before and after cover everything the areas did.
    EXPECT_EQ(sys.calls.front(), "figures");
    EXPECT_EQ(sys.calls.back(), "figures");
}

// An empty mask still takes both snapshots, so the report stays usable with no rows.
TEST(CleanRun, NoAreaChosenMakesNoCall) {
    CFakeCleanSystem sys;
    const CleanReport rep = RunClean(0, {}, sys);
    EXPECT_TRUE(rep.rows.empty());
    EXPECT_EQ(sys.calls, (std::vector<std::string>{"figures", "figures"}));
}

// An absent or blank value means the defaults, and only "none" means no area at all. Unknown names
// are ignored as long as one known name remains; if none does, the defaults apply.
TEST(CleanOptionsIni, AreaListsReadWithSaneDefaults) {
    const AreaMask def = DefaultAreas();
    const struct {
        std::optional<std::u16string_view> value;
        AreaMask mask;
    } cases[] = {
        {std::nullopt, def},
        {u"", def},
        {u"  ", def},
        {u"none", 0},
        {u" NONE ", 0},
        {u"ws", AreaBit(AreaId::WorkingSets)},
        {u"Standby, modified", AreaBit(AreaId::StandbyList) | AreaBit(AreaId::ModifiedList)},
        {u"volumes;ws  registry", AreaBit(AreaId::ModifiedFileCache) | AreaBit(AreaId::WorkingSets) |
                                      AreaBit(AreaId::RegistryCache)},
        {u"ws,bogus", AreaBit(AreaId::WorkingSets)},
        {u"bogus,???", def},  // damaged
        {u"standby0", AreaBit(AreaId::LowPriorityStandby)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseAreaList(c.value), c.mask) << (c.value ? std::string(c.value->begin(), c.value->end()) : "absent");
    // Writing and reading back must give the same mask. Mask 0 is the delicate one: written as
    // empty text it would come back as the defaults.
    for (AreaMask m : {AreaMask{0}, def, kAllAreas, AreaBit(AreaId::StandbyList)})
        EXPECT_EQ(ParseAreaList(AreaListText(m)), m);
    EXPECT_EQ(AreaListText(def), u"ws,filecache,standby0,combined,registry");
}

TEST(CleanOptionsIni, ExclusionListAndCounts) {
    // Quotes and folders are stripped and empty entries dropped. Duplicates are found without
    // regard to case, and the first spelling is kept.
    EXPECT_EQ(ParseExclusionList(u" game.exe; \"C:\\Tools\\OBS64.exe\",,  ;Game.EXE "),
              (std::vector<std::u16string>{u"game.exe", u"OBS64.exe"}));
    EXPECT_TRUE(ParseExclusionList(u" ; , ").empty());
    const struct {
        std::optional<std::u16string_view> value;
        uint32_t expected;
    } counts[] = {{std::nullopt, 16}, {u"", 16},  {u"8", 8},     {u" 32 ", 32},        {u"0", 16},
                  {u"1025", 16},      {u"-4", 16}, {u"12x", 16}, {u"99999999999", 16}, {u"1024", 1024}};
    // A value out of range is not clamped but replaced by the fallback: 1024 is accepted, while
    // 1025 gives 16.
    for (const auto& c : counts) EXPECT_EQ(ParseBoundedCount(c.value, 1, kMaxBatchSize, 16), c.expected);
    // Case is ignored beyond ASCII too, here for the letter Ä.
    EXPECT_TRUE(SameFileName(u"\u00C4rger.exe", u"\u00E4RGER.EXE"));
    EXPECT_FALSE(SameFileName(u"a.exe", u"a.ex"));
}

// The result is after minus later, held between 0 and the amount freed. With 2206 after and 900
// later the drop is 1306, but only 1206 was freed, so 1206 is returned. If nothing was freed there
// is no value, which differs from a value of 0.
TEST(CleanRebound, WhatComesBackIsBoundedByWhatWasFreed) {
    const struct {
        uint64_t before, after, later;
        std::optional<int64_t> back;
    } cases[] = {
        {1000, 2206, 1794, 412},        // the example: 412 of 1,206 back
        {1000, 2206, 2206, 0},          // nothing back
        {1000, 2206, 2500, 0},          // more available than after: none back
        {1000, 2206, 900, 1206},        // more taken than was freed: all of it
        {1000, 2206, 1000, 1206},
        {1000, 1000, 500, std::nullopt},  // nothing freed
        {1000, 800, 700, std::nullopt},   // memory taken meanwhile
    };
    for (const auto& c : cases) {
        CleanReport r;
        r.before.availPhysBytes = c.before * MiB;
        r.after.availPhysBytes = c.after * MiB;
        const std::optional<int64_t> back = ReboundBytes(r, c.later * MiB);
        // Stops the test on a mismatch, so the expected value is never dereferenced while empty.
        ASSERT_EQ(back.has_value(), c.back.has_value()) << c.before << " " << c.after << " " << c.later;
        if (back) {
            EXPECT_EQ(*back, *c.back * static_cast<int64_t>(MiB)) << c.later;
        }
    }
}

}  // namespace
