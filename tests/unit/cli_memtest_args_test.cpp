/*
 * Checks the "-memtest" command line and the JSON report of a memory test. The first two tests
 * hand literal lines to ParseOneShot and compare either the values it read or the error and the
 * token it blames. The last one runs RunMemTest over a small buffer with a planted fault, then
 * searches the text that MemTestReportJson builds from the result.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/json_writer.h"
#include "cli/oneshot_args.h"
#include "cli/usage_text.h"
#include "memtest/memtest_fault.h"
#include "memtest/memtest_json.h"

TEST(MemTestLine, ReadsSizeSetPassesAndStop) {
    struct Case {
        const char16_t* line;
        uint64_t mb;
        MemTestSet set;
        unsigned passes;
        bool stop, json;
    };
    // A line without a size gives mb 0, and without further options the Standard set and one pass.
    // Option order is free: "-set:FULL" may stand before "-memtest", and command and set names
    // match in any case. 100 is the largest pass count accepted, as 101 is refused in the next
    // test.
    const Case cases[] = {
        {u"-memtest", 0, MemTestSet::Standard, 1, false, false},
        {u"-MEMTEST:2048 -json", 2048, MemTestSet::Standard, 1, false, true},
        {u"-memtest:512 -set:quick -passes:3 -stop-on-error", 512, MemTestSet::Quick, 3, true, false},
        {u"-set:FULL -memtest -passes:100 -report:out.txt", 0, MemTestSet::Full, 100, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(IsOneShotLine(c.line));
        const OneShotArgs a = ParseOneShot(c.line);
        // Copies each char16_t into a char for the failure message, which keeps the text intact
        // only while the lines are plain ASCII.
        const std::string where(c.line, c.line + std::char_traits<char16_t>::length(c.line));
        EXPECT_EQ(a.error, OneShotError::None) << where;
        EXPECT_EQ(a.command, OneShotCommand::MemTest) << where;
        EXPECT_EQ(a.memtest.mb, c.mb) << where;
        EXPECT_EQ(a.memtest.set, c.set) << where;
        EXPECT_EQ(a.memtest.passes, c.passes) << where;
        EXPECT_EQ(a.memtest.stopOnError, c.stop) << where;
        EXPECT_EQ(a.json, c.json) << where;
    }
}

TEST(MemTestLine, BadValuesAndMisplacedOptionsNameTheToken) {
    struct Case {
        const char16_t* line;
        OneShotError error;
        const char16_t* offending;
    };
    // What offending holds depends on the error: BadValue keeps the whole token with its value,
    // UnknownOption gives the key alone ("-passes:2" becomes "-passes"), and TwoCommands names the
    // later command.
    const Case cases[] = {
        {u"-memtest:0", OneShotError::BadValue, u"-memtest:0"},
        {u"-memtest:12x", OneShotError::BadValue, u"-memtest:12x"},
        {u"-memtest -set:slow", OneShotError::BadValue, u"-set:slow"},
        {u"-memtest -passes:0", OneShotError::BadValue, u"-passes:0"},
        {u"-memtest -passes:101", OneShotError::BadValue, u"-passes:101"},
        {u"-memtest -clean", OneShotError::TwoCommands, u"-clean"},
        {u"-clean -memtest", OneShotError::TwoCommands, u"-memtest"},
        {u"-memtest -help", OneShotError::TwoCommands, u"-help"},
        {u"-clean -passes:2", OneShotError::UnknownOption, u"-passes"},
        {u"-memtest -wait-rebound", OneShotError::UnknownOption, u"-wait-rebound"},
        {u"-memtest -stop-on-error:yes", OneShotError::UnknownOption, u"-stop-on-error"},
    };
    for (const Case& c : cases) {
        const OneShotArgs a = ParseOneShot(c.line);
        const std::string where(c.line, c.line + std::char_traits<char16_t>::length(c.line));
        EXPECT_EQ(a.error, c.error) << where;
        EXPECT_EQ(a.offending, c.offending) << where;
    }
    EXPECT_FALSE(IsOneShotLine(u"-memtestx"));
    const TextLookup text = [](int id) { return u"<" + std::u16string(1, static_cast<char16_t>(u'0' + id % 10)) + u">"; };
    EXPECT_EQ(ArgumentErrorText(ParseOneShot(u"-memtest:0"), text), u"<3> -memtest:0\r\n");
    const std::u16string usage = UsageText(text);
    for (std::u16string_view line : {u"  -memtest[:MB] ", u"  -set:SET ", u"  -passes:N ", u"  -stop-on-error ", u"  4 "})
        EXPECT_NE(usage.find(line), std::u16string::npos) << ::testing::PrintToString(std::u16string(line));
}

TEST(MemTestJson, NamesVerdictExitCodeAndEachError) {
    std::vector<uint64_t> area(2048);
    CMemFaultPlan plan;
    // Word 77, bit 0, reads as 1 whatever is written, so only patterns that write a 0 there show
    // an error. The report must give the byte offset 77 * 8 = 616 = 0x268 and the bit mask 0x1.
    plan.Stick(77, 0, true);
    MemTestConfig cfg;
    cfg.patterns = {MemPattern::StuckAddress};
    cfg.threads = 1;
    cfg.seed = 5;
    cfg.faults = &plan;
    CMemTestControl control;
    const MemTestResult r = RunMemTest(area.data(), area.size(), cfg, control);
    // An ASSERT, because the report checks below rest on this count.
    ASSERT_EQ(r.errorCount, 8u);  // the rounds that write an even offset there
    const std::string json = MemTestReportJson({16 << 20, 16 << 20, true}, cfg, r, u"1.06");
    for (const char* part : {"\"verdict\":\"failed\"", "\"exitCode\":2", "\"locked\":true", "\"errorCount\":8",
                             "\"seed\":\"0x0000000000000005\"", "\"offset\":\"0x0000000000000268\"",
                             "\"bits\":\"0x0000000000000001\"", "\"pattern\":\"Stuck Address\""})
        EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json.substr(0, 400);
}
