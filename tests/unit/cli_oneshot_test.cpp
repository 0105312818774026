// The one-shot command line: when it is taken, what it reads, its exit codes
// and its JSON report.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/startup_mode.h"
#include "cli/clean_json.h"
#include "cli/cli_texts.h"
#include "cli/oneshot_args.h"
#include "cli/usage_text.h"

namespace {

// ORs the bits of the listed areas together, so order and repeats don't matter and an empty list
// gives 0.
AreaMask Bits(std::initializer_list<AreaId> ids) {
    AreaMask m = 0;
    for (AreaId id : ids) m |= AreaBit(id);
    return m;
}

}  // namespace

// Only a line with "-clean" or "-help" among its tokens leaves the normal
// path, and the existing markers and the update's file name still come first.
TEST(OneShotLine, ModeDecision) {
    struct Case {
        std::u16string line;
        std::u16string exe;
        StartMode expected;
    };
    // Tokens are judged by their key, after quotes are dropped and the token is split at its first
    // colon. So "-ini:C:\-clean\m.ini" has the key "-ini" and stays Normal, while a quoted
    // "-clean" still counts. "-cleaner" shows that a longer word is no match.
    const Case cases[] = {
        {u"-clean", u"Mnemora.exe", StartMode::OneShot},
        {u"-CLEAN:ws -json", u"Mnemora.exe", StartMode::OneShot},
        {u"-bg -help", u"Mnemora.exe", StartMode::OneShot},
        {u"\"-clean\"", u"Mnemora.exe", StartMode::OneShot},
        {u"-clean", u"Mnemora_Setup.exe", StartMode::OneShot},  // never the installer
        {u"-?install -clean", u"Mnemora.exe", StartMode::OneShot},
        {u"-json", u"Mnemora.exe", StartMode::Normal},  // options alone change nothing
        {u"-report:x.json -wait-rebound", u"Mnemora.exe", StartMode::Normal},
        {u"-cleaner", u"Mnemora.exe", StartMode::Normal},
        {u"-ini:C:\\-clean\\m.ini", u"Mnemora.exe", StartMode::Normal},  // a value, not a key
        {u"-bg", u"Mnemora.exe", StartMode::Normal},
        {u"RESTART_LOOMWISE_2018 -clean", u"Mnemora.exe", StartMode::Restart},
        {u"-clean", u"Mnemora_autoupdate.exe", StartMode::UpdateHandover},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.line) + " / " + ::testing::PrintToString(c.exe));
        EXPECT_EQ(DecideStartMode(c.line, c.exe), c.expected);
    }
}

TEST(OneShotArgs, ReadsTheTokens) {
    struct Case {
        std::u16string line;
        OneShotCommand command;
        // nullopt means that no area list was given, which differs from a list that names areas.
        // The parser leaves the choice of areas open in that case instead of filling in the
        // defaults itself.
        std::optional<AreaMask> areas;
        bool json, rebound;
        std::optional<std::u16string> report;
        std::u16string ini;
    };
    // Empty items in an area list are skipped as long as one real name remains, so
    // "standby0,,standby," yields two areas. "default" can be mixed with names and adds its whole
    // set. Repeating the same "-clean:ws" is accepted, whereas two differing lists are an error in
    // the next test.
    const Case cases[] = {
        {u"-clean", OneShotCommand::Clean, std::nullopt, false, false, std::nullopt, u""},
        {u"-clean:ws,FileCache -json", OneShotCommand::Clean, Bits({AreaId::WorkingSets, AreaId::SystemFileCache}), true,
         false, std::nullopt, u""},
        {u"-clean:all", OneShotCommand::Clean, kAllAreas, false, false, std::nullopt, u""},
        {u"-clean:default,volumes", OneShotCommand::Clean, DefaultAreas() | AreaBit(AreaId::ModifiedFileCache), false,
         false, std::nullopt, u""},
        {u"-clean:standby0,,standby,", OneShotCommand::Clean, Bits({AreaId::LowPriorityStandby, AreaId::StandbyList}),
         false, false, std::nullopt, u""},
        // Drive colons and quoted spaces survive; the first "-ini" decides.
        {u"-clean -report:\"C:\\my logs\\r.json\" -wait-rebound -ini:D:\\m.ini -ini:E:\\n.ini", OneShotCommand::Clean,
         std::nullopt, false, true, u"C:\\my logs\\r.json", u"D:\\m.ini"},
        // The window's tokens are accepted and do nothing here.
        {u"-bg hide forall m_lang_id:3 -?install -?UNPATH:C:\\x -clean", OneShotCommand::Clean, std::nullopt, false,
         false, std::nullopt, u""},
        {u"-HELP", OneShotCommand::Help, std::nullopt, false, false, std::nullopt, u""},
        {u"-clean:ws -clean:ws", OneShotCommand::Clean, Bits({AreaId::WorkingSets}), false, false, std::nullopt, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.line));
        const OneShotArgs a = ParseOneShot(c.line);
        // Prints the blamed token on failure, which shows at once which part of the line was
        // refused.
        EXPECT_EQ(a.error, OneShotError::None) << ::testing::PrintToString(a.offending);
        EXPECT_EQ(a.command, c.command);
        EXPECT_EQ(a.areas, c.areas);
        EXPECT_EQ(a.json, c.json);
        EXPECT_EQ(a.waitRebound, c.rebound);
        EXPECT_EQ(a.reportPath, c.report);
        EXPECT_EQ(a.iniPath, c.ini);
    }
}

// Pins both the kind of error and the exact text shown to the user, since ArgumentErrorText puts
// the offending text after its message.
TEST(OneShotArgs, BadArgumentsNameTheirToken) {
    struct Case {
        std::u16string line;
        OneShotError error;
        std::u16string offending;
    };
    // The first bad item wins: "ws,bogus,alsobad" reports "bogus" only. An unknown area is named
    // without its command, an empty list by its raw text such as ",,", and an unknown option or
    // missing report path by its key. Bare words are refused too unless they are among the
    // window's known tokens, so "extra" fails where "hide" passes above.
    const Case cases[] = {
        {u"-clean:ws,bogus,alsobad", OneShotError::UnknownArea, u"bogus"},
        {u"-clean:", OneShotError::EmptyAreaList, u""},
        {u"-clean:,,", OneShotError::EmptyAreaList, u",,"},
        {u"-clean -jsn", OneShotError::UnknownOption, u"-jsn"},
        {u"-clean -json:yes", OneShotError::UnknownOption, u"-json"},
        {u"-clean -INI:x.ini", OneShotError::UnknownOption, u"-INI"},  // value keys are exact, as in the window's run
        {u"-clean -report", OneShotError::BadReportPath, u"-report"},
        {u"-clean -report:", OneShotError::BadReportPath, u"-report"},
        {u"-clean -help", OneShotError::TwoCommands, u"-help"},
        {u"-clean:ws -clean:all", OneShotError::TwoCommands, u"-clean"},
        {u"-help extra", OneShotError::UnknownOption, u"extra"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.line));
        const OneShotArgs a = ParseOneShot(c.line);
        EXPECT_EQ(a.error, c.error);
        EXPECT_EQ(a.offending, c.offending);
    }
}

// Failed outranks NotPermitted and NotSupported, which outrank Done, and the order of the rows has
// no influence. A report without rows counts as done.
TEST(OneShotExitCode, WorstRowDecides) {
    auto report = [](std::initializer_list<AreaStatus> statuses) {
        CleanReport r;
        int i = 0;
        // Only the status varies. The ids just count up from 0, and code, time and freed bytes are
        // fixed so that they can't explain a different exit code.
        for (AreaStatus s : statuses) r.rows.push_back({static_cast<AreaId>(i++), {s, 0, 1.0}, 0});
        return r;
    };
    EXPECT_EQ(CleanExitCode(report({})), kExitDone);
    EXPECT_EQ(CleanExitCode(report({AreaStatus::Done, AreaStatus::Done})), kExitDone);
    EXPECT_EQ(CleanExitCode(report({AreaStatus::Done, AreaStatus::NotPermitted})), kExitPartly);
    EXPECT_EQ(CleanExitCode(report({AreaStatus::NotSupported, AreaStatus::Done})), kExitPartly);
    EXPECT_EQ(CleanExitCode(report({AreaStatus::Failed, AreaStatus::NotPermitted})), kExitFailure);
    EXPECT_EQ(CleanExitCode(report({AreaStatus::NotPermitted, AreaStatus::Failed})), kExitFailure);
}

// Compares the complete text, so a change in member order, spacing, number format or the final
// line feed breaks this test. Programs that read the report depend on the member names and status
// words.
TEST(CleanJson, CarriesEveryFigure) {
    CleanReport r;
    r.elevated = true;
    // 12.25 and the 0.25 below are exact in binary, so rounding to one decimal meets a true tie
    // and goes to the even digit: 12.2 and 0.2.
    r.totalMs = 12.25;
    // Sizes are in bytes and are printed in units of 2^20, so 8 << 30 becomes 8192.0. The leading
    // true in the inner braces marks the three list figures as known; r.after leaves them unset,
    // and they must come out as null instead of a misleading 0.
    r.before = {8ull << 30, 2ull << 30, {true, 1ull << 30, 3ull << 20, 512ull << 20}};
    r.after = {8ull << 30, 3ull << 30, {}};
    r.rows.push_back({AreaId::WorkingSets, {AreaStatus::Done, 0, 3.5}, 150ll << 20});
    // Freed bytes are signed: memory can shrink during a step, and -(1 << 20) must print as -1.0.
    r.rows.push_back({AreaId::StandbyList, {AreaStatus::NotPermitted, 0, 0.0}, -(1ll << 20)});
    // The code doesn't fit a signed 32-bit number and must print as the unsigned decimal
    // 3221225506. This failed row also makes the report's exitCode 3.
    r.rows.push_back({AreaId::RegistryCache, {AreaStatus::Failed, 0xC0000022u, 0.25}, 0});
    r.reboundBytes = 40ll << 20;
    EXPECT_EQ(CleanReportJson(r, u"1.06 \"beta\""),
              "{\"version\":\"1.06 \\\"beta\\\"\",\"elevated\":true,\"exitCode\":3,\"totalMs\":12.2,\"areas\":["
              "{\"name\":\"ws\",\"status\":\"done\",\"mbFreed\":150.0,\"ms\":3.5,\"code\":0},"
              "{\"name\":\"standby\",\"status\":\"not-permitted\",\"mbFreed\":-1.0,\"ms\":0.0,\"code\":0},"
              "{\"name\":\"registry\",\"status\":\"failed\",\"mbFreed\":0.0,\"ms\":0.2,\"code\":3221225506}],"
              "\"before\":{\"totalMB\":8192.0,\"availMB\":2048.0,\"standbyMB\":1024.0,\"modifiedMB\":3.0,\"freeMB\":512.0},"
              "\"after\":{\"totalMB\":8192.0,\"availMB\":3072.0,\"standbyMB\":null,\"modifiedMB\":null,\"freeMB\":null},"
              "\"reboundMB\":40.0}\n");
    // Without a rebound measurement the member stays in the report with the value null, so readers
    // can rely on its presence.
    r.reboundBytes.reset();
    EXPECT_NE(CleanReportJson(r, u"1").find("\"reboundMB\":null}"), std::string::npos);
}

TEST(CleanJson, EscapesControlAndNonAsciiText) {
    const std::u16string version = u"\u00e4\n\x01\U0001F600" + std::u16string(1, char16_t(0xD800)) + u"\\";
    const std::string json = CleanReportJson(CleanReport{}, version);
    // Cuts the report before its second member, so that only the version text is compared.
    EXPECT_EQ(json.substr(0, json.find(",\"elevated\"")),
              "{\"version\":\"\xC3\xA4\\n\\u0001\xF0\x9F\x98\x80\xEF\xBF\xBD\\\\\"");
}

TEST(UsageText, ListsEveryAreaAndExitCodeAndNamesTheBadToken) {
    // Stands in for the translated texts: each id becomes its last digit in angle brackets, so the
    // test doesn't depend on a language.
    const TextLookup text = [](int id) { return u"<" + std::u16string(1, static_cast<char16_t>(u'0' + id % 10)) + u">"; };
    const std::u16string usage = UsageText(text);
    // The spaces around the name matter: without the trailing one, a search for "standby" would
    // also be satisfied by the row for "standby0".
    for (const AreaInfo& a : AllAreas())
        EXPECT_NE(usage.find(u"  " + std::u16string(a.shortName.begin(), a.shortName.end()) + u" "), std::u16string::npos);
    for (std::u16string_view line : {u"  0 ", u"  1 ", u"  2 ", u"  3 ", u"  -json ", u"  -wait-rebound "})
        EXPECT_NE(usage.find(line), std::u16string::npos) << ::testing::PrintToString(std::u16string(line));
    EXPECT_EQ(usage.find(u" \r\n"), std::u16string::npos) << "no line ends in a space";
    // <7> shows which message was picked, by the last digit of its text id; the refused area
    // follows it. A line without an error gives no text at all.
    EXPECT_EQ(ArgumentErrorText(ParseOneShot(u"-clean:zz"), text), u"<7> zz\r\n");
    EXPECT_EQ(ArgumentErrorText(ParseOneShot(u"-clean"), text), u"");
}
