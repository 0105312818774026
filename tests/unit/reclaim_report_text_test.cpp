// The clean's report as run-log lines, and the rebound line.
#include <gtest/gtest.h>

#include <map>

#include "engine_test_util.h"
#include "reclaim/clean_report_text.h"

namespace {

// Signed and 64 bits wide, because freed amounts can be negative and 3000 * MiB is 3,145,728,000,
// more than a 32-bit int holds.
constexpr int64_t MiB = 1 << 20;

// Serves the report's own ids from a fixed table and passes other ids on to EnglishText. The map
// is static, so the returned pointers stay valid after the call.
const char16_t* Texts(int id) {
    static const std::map<int, std::u16string> clean = {
        {452, u"Working sets of all processes"}, {453, u"System file cache"},
        {454, u"Modified page list"},            {455, u"Standby list"},
        {456, u"Standby list, lowest priority only"}, {457, u"Combined page list"},
        {458, u"Registry cache"},                {459, u"Modified file cache (all fixed volumes)"},
        {460, u"== Memory status BEFORE cleaning =="}, {461, u"== Memory status AFTER cleaning =="},
        {462, u"Free list"},                     {463, u"Memory lists"},
        {464, u"not reported by this system"},   {465, u"%1 MB freed in %2 ms"},
        {466, u"%1 processes trimmed, %2 left alone"}, {467, u"%1 volumes flushed, %2 refused"},
        {468, u"not emptied: error %1"},         {469, u"Total: %1 MB freed in %2 ms"},
        {470, u"30 s later: %1 MB of the %2 MB freed are back in use"},
    };
    auto it = clean.find(id);
    return it != clean.end() ? it->second.c_str() : EnglishText(id);
}

// Leaves the item and skipped counts at their defaults; a test that needs them sets them on the
// returned row.
CleanRow Row(AreaId id, AreaStatus s, int64_t freed, double ms, uint32_t code = 0) {
    CleanRow r;
    r.id = id;
    r.result.status = s;
    r.result.ms = ms;
    r.result.code = code;
    r.freedBytes = freed;
    return r;
}

TEST(CleanReportText, AReportWithListsAndEveryKindOfRow) {
    CleanReport rep;
    rep.before.availPhysBytes = 3000 * MiB;
    // After the flag the sizes stand in the order standby, modified, free, as the expected lines
    // show.
    rep.before.lists = {true, 1500 * MiB, 20 * MiB, 900 * MiB};
    // The five spare bytes must vanish in the whole-MB figure. The total is 4206 - 3000 = 1206 MB,
    // which is also the sum of the two Done rows, 206 + 1000; the -1 MB of the unsupported row
    // appears nowhere.
    rep.after.availPhysBytes = 4206 * MiB + 5;
    rep.after.lists = {true, 400 * MiB, 2 * MiB, 2100 * MiB};
    CleanRow ws = Row(AreaId::WorkingSets, AreaStatus::Done, 206 * MiB, 35.4);
    ws.result.items = 140;
    ws.result.skipped = 3;
    rep.rows = {ws,
                Row(AreaId::SystemFileCache, AreaStatus::NotPermitted, 0, 0.1),
                Row(AreaId::LowPriorityStandby, AreaStatus::Done, 1000 * MiB, 411.6),
                Row(AreaId::CombinedPages, AreaStatus::NotSupported, -MiB, 0.02),
                Row(AreaId::RegistryCache, AreaStatus::Failed, 0, 1, 0xC0000005)};
    rep.totalMs = 448.1;
    // Times are rounded to the nearest millisecond: 35.4 gives 35 and 411.6 gives 412. Rows that
    // are not Done print a reason in place of their figures, and the failure code is written in
    // hexadecimal.
    const std::vector<std::u16string> expected = {
        u"============================================",
        u"== Memory status BEFORE cleaning ==",
        u"Available: 3,000 MB",
        u"Standby list: 1,500 MB",
        u"Modified page list: 20 MB",
        u"Free list: 900 MB",
        u"",
        u"Working sets of all processes: 206 MB freed in 35 ms (140 processes trimmed, 3 left alone)",
        u"System file cache: not emptied: administrator rights needed",
        u"Standby list, lowest priority only: 1,000 MB freed in 412 ms",
        u"Combined page list: not emptied: not supported by this system",
        u"Registry cache: not emptied: error 0xC0000005",
        u"",
        u"== Memory status AFTER cleaning ==",
        u"Available: 4,206 MB",
        u"Standby list: 400 MB",
        u"Modified page list: 2 MB",
        u"Free list: 2,100 MB",
        u"============================================",
        u"Total: 1,206 MB freed in 448 ms",
        u"============================================",
    };
    const std::vector<std::u16string> lines = CleanReportLines(rep, Texts);
    // The sizes must match before the loop, which indexes both vectors with one counter.
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(A(lines[i]), A(expected[i])) << i;
}

TEST(CleanReportText, ListsNotReportedAndNothingFreed) {
    CleanReport rep;
    rep.before.availPhysBytes = 1234567 * MiB;
    rep.after.availPhysBytes = 1234560 * MiB;
    rep.rows = {Row(AreaId::ModifiedFileCache, AreaStatus::Done, -7 * MiB, 0)};
    const std::vector<std::u16string> lines = CleanReportLines(rep, Texts, u'.');
    // The full report above has 21 lines. Here each of the two three-line list blocks shrinks to
    // one line, and one row stands in place of five: 21 - 4 - 4 = 13.
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(A(lines[2]), "Available: 1.234.567 MB");
    EXPECT_EQ(A(lines[3]), "Memory lists: not reported by this system");
    EXPECT_EQ(A(lines[5]), "Modified file cache (all fixed volumes): -7 MB freed in 0 ms (0 volumes flushed, 0 refused)");
    // Available memory fell from 1234567 to 1234560 MB, so the total is negative and is shown with
    // its sign, not clamped to zero.
    EXPECT_EQ(A(lines[11]), "Total: -7 MB freed in 0 ms");
}

TEST(CleanReportText, ReboundLineAndFilling) {
    EXPECT_EQ(A(ReboundLine(412 * MiB, 1206 * MiB, Texts)), "30 s later: 412 MB of the 1,206 MB freed are back in use");
    // Placeholders may come in any order, and a percent sign with no digit after it stays as it
    // is.
    EXPECT_EQ(A(FillText(u"%2 before %1, 100%", u"a", u"b")), "b before a, 100%");
    // Part of a megabyte is dropped, not rounded up: one byte short of 1 MB shows as 0.
    EXPECT_EQ(A(GroupedMB(MiB - 1)), "0");
    EXPECT_EQ(A(GroupedMB(-1000 * MiB)), "-1,000");
    // An area's text id is 452 plus its enumerator value, so reordering AreaId without moving the
    // texts would put wrong names on the rows.
    for (const AreaInfo& a : AllAreas()) EXPECT_EQ(AreaTextId(a.id), 452 + static_cast<int>(a.id));
}

}  // namespace
