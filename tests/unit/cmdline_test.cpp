/*
 * Pins how CmdLineArgs cuts a command line into keys with optional values and how those are looked
 * up. Tokenize fills the object and returns the number of entries; Key and Value then read by
 * index, while HasFlag and GetValue search by name. The tables hold one line per rule, and Entries
 * turns the filled object into a list that can be compared as a whole.
 */
#include "app/cmdline.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// An owning copy of one entry. The optional keeps "-ini" (no value) apart from "-ini:" (an empty
// value), a difference the tests rely on.
struct Tok {
    std::u16string key;
    std::optional<std::u16string> value;
    bool operator==(const Tok&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Tok.
// Without it, a failed comparison wouldn't show keys and values as readable text.
void PrintTo(const Tok& t, std::ostream* os) {
    *os << ::testing::PrintToString(t.key);
    if (t.value) *os << " = " << ::testing::PrintToString(*t.value);
}

// Reads the entries back through Count, Key and Value, so these are tested along with Tokenize.
std::vector<Tok> Entries(const CmdLineArgs& args) {
    std::vector<Tok> out;
    for (std::size_t i = 0; i < args.Count(); ++i) {
        auto v = args.Value(i);
        out.push_back({std::u16string(args.Key(i)),
                       v ? std::optional<std::u16string>(std::u16string(*v)) : std::nullopt});
    }
    return out;
}

struct TokenizeCase {
    const char* name;
    std::u16string line;
    std::vector<Tok> expected;
};

const std::optional<std::u16string> none;

}  // namespace

TEST(CmdLineTokenize, SplitsQuotesAndSeparators) {
    // Quotes only protect spaces; they don't protect the separator, which is why a bare quoted
    // path splits after its drive letter. With "-ini:" in front, the first colon is already used
    // up and the drive colon stays in the value. A token whose quote never closes is dropped, not
    // kept in part.
    const TokenizeCase cases[] = {
        {"empty line", u"", {}},
        {"only spaces", u"     ", {}},
        {"single flag", u"-bg", {{u"-bg", none}}},
        {"flag with value", u"-bg:1", {{u"-bg", u"1"}}},
        {"runs of spaces", u"   a    b  ", {{u"a", none}, {u"b", none}}},
        {"quoted path keeps spaces and drive colon",
         u"-ini:\"C:\\My Files\\m.ini\" hide",
         {{u"-ini", u"C:\\My Files\\m.ini"}, {u"hide", none}}},
        {"only the first separator splits", u"a:b:c", {{u"a", u"b:c"}}},
        {"bare quoted path splits at its drive colon",
         u"\"C:\\Program Files\\x.exe\"",
         {{u"C", u"\\Program Files\\x.exe"}}},
        {"separator without value gives an empty value", u"-ini:", {{u"-ini", u""}}},
        {"empty key", u":x", {{u"", u"x"}}},
        {"quotes inside a run are dropped", u"ab\"c d\"e f", {{u"abc de", none}, {u"f", none}}},
        {"empty quotes vanish", u"\"\" a", {{u"a", none}}},
        {"tab outside quotes does not split and turns into a space", u"a\tb c",
         {{u"a b", none}, {u"c", none}}},
        {"line feed does not split and turns into a space", u"a\nb c",
         {{u"a b", none}, {u"c", none}}},
        {"unterminated quote swallows the rest of the line", u"x \"a b", {{u"x", none}}},
        {"non-ASCII text passes through", u"-ini:\"D:\\Ünïcødé dir\\m.ini\"",
         {{u"-ini", u"D:\\Ünïcødé dir\\m.ini"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CmdLineArgs args;
        EXPECT_EQ(args.Tokenize(c.line, u':'), c.expected.size());
        EXPECT_EQ(Entries(args), c.expected);
    }
}

// Tokenizing again must replace the earlier entries, not add to them. With "=" as separator, the
// colon in "C:\New Folder" is ordinary text.
TEST(CmdLineTokenize, OtherSeparatorAndRetokenizing) {
    CmdLineArgs args;
    args.Tokenize(u"a:b c:d e", u':');
    // The update hand-over line uses "=", and the object is reused.
    args.Tokenize(u"\"Path=C:\\New Folder\\m.exe\" Version=1.07", u'=');
    EXPECT_EQ(Entries(args), (std::vector<Tok>{{u"Path", u"C:\\New Folder\\m.exe"},
                                               {u"Version", u"1.07"}}));
    // "a" came from the first line only, so finding it would mean old entries had survived.
    EXPECT_EQ(args.GetValue(u"a"), std::nullopt);
}

// Entries beyond the 256th are dropped without an error, and the return value counts only those
// kept.
TEST(CmdLineTokenize, StopsAt256Entries) {
    std::u16string line;
    for (int i = 0; i < 300; ++i) {
        // Each value is seven times its index, so a key paired with a wrong value would show:
        // entry 255 must hold 255 * 7 = 1785.
        std::string t = "t" + std::to_string(i) + ":" + std::to_string(i * 7) + " ";
        line.append(t.begin(), t.end());
    }
    CmdLineArgs args;
    ASSERT_EQ(args.Tokenize(line, u':'), 256u);
    EXPECT_EQ(args.Key(255), u"t255");
    EXPECT_EQ(args.Value(255), std::optional<std::u16string_view>(u"1785"));
    EXPECT_TRUE(args.HasFlag(u"t255", false));
    EXPECT_FALSE(args.HasFlag(u"t256", false));
    EXPECT_EQ(args.GetValue(u"t299"), std::nullopt);
    // An index past the end is allowed and gives an empty key and no value.
    EXPECT_EQ(args.Key(256), u"");
    EXPECT_EQ(args.Value(256), std::nullopt);
}

TEST(CmdLineLookup, HasFlagAndGetValue) {
    // Each row runs two separate lookups on the same line: flag with ignoreCase goes to HasFlag,
    // and valueKey goes to GetValue.
    struct Case {
        const char* name;
        std::u16string line;
        std::u16string flag;
        bool ignoreCase;
        bool hasFlag;
        std::u16string valueKey;
        std::optional<std::u16string> value;
    };
    // HasFlag compares whole keys and ignores any value, so "x.ini" in "-ini:x.ini" is no flag.
    // GetValue is always case-sensitive and stops at the first entry with that key: "-ini
    // -ini:x.ini" gives nothing, because the first "-ini" has no value.
    const Case cases[] = {
        {"flag matches any case", u"-BG", u"-bg", true, true, u"-bg", none},
        {"case-sensitive flag", u"-BG", u"-bg", false, false, u"-BG", none},
        {"flag with attached value", u"-Bg:1", u"-bg", true, true, u"-Bg", u"1"},
        {"value key is exact", u"-INI:x.ini", u"-ini", true, true, u"-ini", none},
        {"no colon no value", u"-ini x.ini", u"-ini", false, true, u"-ini", none},
        {"first matching entry decides, even without value", u"-ini -ini:x.ini", u"x.ini", false,
         false, u"-ini", none},
        {"first of two values", u"-ini:a.ini -ini:b.ini", u"-ini", false, true, u"-ini", u"a.ini"},
        {"flag is not a prefix match", u"-bgx hide", u"-bg", true, false, u"hide", none},
        {"value of a quoted path", u"forall -?UNPATH:\"C:\\Program Files\\Mnemora\"", u"FORALL",
         true, true, u"-?UNPATH", u"C:\\Program Files\\Mnemora"},
        {"empty line", u"", u"-bg", true, false, u"-ini", none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CmdLineArgs args;
        args.Tokenize(c.line, u':');
        EXPECT_EQ(args.HasFlag(c.flag, c.ignoreCase), c.hasFlag);
        auto v = args.GetValue(c.valueKey);
        EXPECT_EQ(v ? std::optional<std::u16string>(std::u16string(*v)) : std::nullopt, c.value);
    }
}

TEST(CmdLineLookup, AsciiCaseFolding) {
    EXPECT_TRUE(EqualsIgnoreAsciiCase(u"-?PORTABLE_Install", u"-?portable_install"));
    // Texts of different length are never equal, even if one begins with the other.
    EXPECT_FALSE(EqualsIgnoreAsciiCase(u"-?install", u"-?instal"));
    // '@' and '`' sit next to the letter ranges and must not fold onto them.
    EXPECT_FALSE(EqualsIgnoreAsciiCase(u"@", u"`"));
    // 0x5B and 0x7B differ by 0x20, just as "Z" and "z" do, so folding by that bit alone would
    // wrongly make them equal.
    EXPECT_FALSE(EqualsIgnoreAsciiCase(u"[", u"{"));
    EXPECT_EQ(LowerAscii(u"Mnemora_SETUP.EXE"), u"mnemora_setup.exe");
}
