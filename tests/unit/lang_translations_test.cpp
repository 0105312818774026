// Checks the shipped translations against English: every language complete,
// the placeholders, escapes and joining spaces each text is used with kept,
// and the lengths the interface cuts at respected.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lang/lang_archive.h"
#include "lang/lang_source.h"
#include "lang/lzari.h"
#include "lang_shipped_text.h"

namespace {

// Languages are numbered 0 to 8 here, and most loops below stop before this value. SetUp expects
// the archive to count one language more, and the header test expects index 9 to have no header.
constexpr int kNamedLanguages = 9;
// Highest text id the loops look at, inclusive. A text with a larger id would pass through these
// tests unexamined.
constexpr int kMaxId = 1000;

// Turns UTF-16 into UTF-8 for failure messages; no check compares its result. A high surrogate is
// joined with the unit after it: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
// written as F0 9F 98 80. A high surrogate at the very end has no partner and goes through the
// three-byte branch as it is.
std::string Utf8(std::u16string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size()) c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// What the program substitutes or interprets inside a text: the two product
// placeholders, every "%" and backslash pair (format fields, escapes, and any
// stray one a translation might add) and TABs (menu accelerator columns,
// the aligned option list).
std::map<std::u16string, int> Markers(std::u16string_view s) {
    std::map<std::u16string, int> found;
    // The loop header has no step because each branch advances by what it consumed. Taking pairs
    // whole is what makes "%%d" count as one "%%" followed by a plain "d", not as "%%" and "%d".
    for (size_t i = 0; i < s.size();) {
        if (s.substr(i, 4) == u"#AP#" || s.substr(i, 4) == u"#IN#") {
            ++found[std::u16string(s.substr(i, 4))];
            i += 4;
        } else if ((s[i] == u'%' || s[i] == u'\\') && i + 1 < s.size()) {
            ++found[std::u16string(s.substr(i, 2))];
            i += 2;
        } else {
            // A "%" or backslash gets here only as the last unit, with nothing left to pair with.
            // It is counted under its own one-unit key, so a translation that loses the second
            // half still differs from English.
            if (s[i] == u'\t' || s[i] == u'%' || s[i] == u'\\') ++found[std::u16string(1, s[i])];
            ++i;
        }
    }
    return found;
}

// Spells a TAB out by name, since it would be invisible in a failure message, and gives "none" for
// an empty map.
std::string Describe(const std::map<std::u16string, int>& m) {
    std::string out;
    for (const auto& [marker, count] : m) {
        std::string shown = marker == u"\t" ? "TAB" : Utf8(marker);
        out += "[" + shown + "]x" + std::to_string(count) + " ";
    }
    return out.empty() ? "none" : out;
}

// Lowers the letters whose two cases lie at a fixed distance. Latin, Latin-1 and the main Cyrillic
// capitals move by 0x20 (0x0410 to 0x0430), the Cyrillic capitals before them by 0x50 (0x0401 to
// 0x0451). 0x00D7 is the multiplication sign in the middle of the Latin-1 capitals and must stay.
// Everything else, such as Korean or Japanese, comes back unchanged.
char16_t FoldCase(char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= 0x0410 && c <= 0x042F) || (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7))
        return static_cast<char16_t>(c + 0x20);
    if (c >= 0x0400 && c <= 0x040F) return static_cast<char16_t>(c + 0x50);
    return c;
}

// One archive serves the whole suite, because encoding and decoding the full text for each test
// would be wasted work. The tests only read it, so their order does not matter.
class ShippedTranslations : public ::testing::Test {
protected:
    // Packed and loaded the way the exe gets it: the same text, compressed
    // by the same encoder, decoded by the archive loader.
    static void SetUpTestSuite() {
        const std::vector<uint8_t> raw = Utf16LeBytes(ShippedText());
        const std::vector<uint8_t> block = LzariEncode(raw.data(), raw.size());
        archive_ = new CLangArchive;
        // The result is kept and not asserted here, so that SetUp can report a failed load in each
        // test. The compressed block is freed when this function returns, while the tests go on
        // reading the archive.
        loaded_ = archive_->LoadBlock(block.data(), block.size());
    }
    static void TearDownTestSuite() {
        delete archive_;
        archive_ = nullptr;
    }
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test reads entries from
        // an archive that failed to load.
        ASSERT_TRUE(loaded_);
        ASSERT_EQ(archive_->LanguageCount(), kNamedLanguages + 1);
    }

    // Turns a null entry into an empty view, so a missing text and an empty one look alike to the
    // tests. The view borrows the archive's pointer and must not outlive the archive.
    static std::u16string_view Entry(int lang, int id) {
        const char16_t* s = archive_->Entry(lang, id);
        return s ? std::u16string_view(s) : std::u16string_view();
    }
    static bool Has(int lang, int id) { return !Entry(lang, id).empty(); }
    static std::string Name(int lang) {
        const char16_t* h = archive_->Header(lang);
        return h ? Utf8(h) : "#" + std::to_string(lang);
    }

    static CLangArchive* archive_;
    static bool loaded_;
};
CLangArchive* ShippedTranslations::archive_ = nullptr;
bool ShippedTranslations::loaded_ = false;

TEST_F(ShippedTranslations, HeadersStayAsPublished) {
    // The position in this table is the language index, so a reordering of the languages fails as
    // surely as a changed name. The TAB between the two names is part of the header.
    const char16_t* const headers[kNamedLanguages] = {
        u"German\tDeutsch",       u"English\tEnglisch",           u"Korean\t한국어",
        u"French\tFrançaise",     u"Chinese-Traditional\t正體中文", u"Russian\tPусский",
        u"Brasil\tPortuguês",     u"Simplified-Chinese\t简体中文",  u"Japanese\t日本",
    };
    for (int lang = 0; lang < kNamedLanguages; ++lang) {
        // Must be fatal: the next line builds a string from the pointer, which is undefined for
        // null.
        ASSERT_NE(archive_->Header(lang), nullptr) << "language " << lang;
        EXPECT_EQ(std::u16string(archive_->Header(lang)), headers[lang]) << "language " << lang;
    }
    EXPECT_EQ(archive_->Header(kNamedLanguages), nullptr);
}

TEST_F(ShippedTranslations, EveryLanguageHasEveryEnglishText) {
    for (int lang = 0; lang < kNamedLanguages; ++lang) {
        EXPECT_EQ(archive_->Completeness(lang), 100) << Name(lang);
        for (int id = 0; id <= kMaxId; ++id) {
            // Checked both ways: a text English has must be present, and a text English lacks must
            // be absent. Id 0 is included here, while the marker and spacing tests start at 1.
            if (Has(CLangArchive::kEnglish, id))
                EXPECT_TRUE(Has(lang, id)) << Name(lang) << " lacks text " << id;
            else
                EXPECT_FALSE(Has(lang, id)) << Name(lang) << " has text " << id << ", which English lacks";
        }
    }
}

TEST_F(ShippedTranslations, PlaceholdersEscapesAndTabsMatchEnglish) {
    for (int lang = 0; lang < kNamedLanguages; ++lang)
        for (int id = 1; id <= kMaxId; ++id) {
            // Gaps are already reported by the completeness test, so they are passed over here
            // instead of failing twice.
            if (!Has(CLangArchive::kEnglish, id) || !Has(lang, id)) continue;
            // The maps hold counts without positions, so a translation may move "#AP#" to another
            // place in the sentence but may not drop or double it.
            const auto want = Markers(Entry(CLangArchive::kEnglish, id));
            const auto got = Markers(Entry(lang, id));
            EXPECT_EQ(got, want) << Name(lang) << " text " << id << ": " << Describe(got) << "instead of "
                                 << Describe(want) << "in \"" << Utf8(Entry(lang, id)) << "\"";
        }
}

TEST_F(ShippedTranslations, NoTextHoldsTheSectionMark) {
    // A "##" inside a text would start a new section and cut the language short.
    for (int lang = 0; lang < kNamedLanguages; ++lang)
        for (int id = 0; id <= kMaxId; ++id)
            EXPECT_EQ(Entry(lang, id).find(u"##"), std::u16string_view::npos) << Name(lang) << " text " << id;
}

TEST_F(ShippedTranslations, JoiningSpacesAndMnemonicsMatchEnglish) {
    // Texts are joined by plain concatenation: an English leading or trailing
    // space is part of the join, and a menu text's "&" is its only mnemonic.
    for (int lang = 0; lang < kNamedLanguages; ++lang)
        for (int id = 1; id <= kMaxId; ++id) {
            // Also protects the calls below: front() and back() on an empty view are undefined.
            if (!Has(CLangArchive::kEnglish, id) || !Has(lang, id)) continue;
            const std::u16string_view en = Entry(CLangArchive::kEnglish, id), tr = Entry(lang, id);
            EXPECT_EQ(tr.front() == u' ', en.front() == u' ') << Name(lang) << " text " << id << " leading space";
            EXPECT_EQ(tr.back() == u' ', en.back() == u' ') << Name(lang) << " text " << id << " trailing space";
            const auto amps = std::count(tr.begin(), tr.end(), u'&');
            EXPECT_EQ(amps, std::count(en.begin(), en.end(), u'&')) << Name(lang) << " text " << id;
            const size_t at = tr.find(u'&');
            if (amps == 1) {
                // Fatal because the next line reads the unit after the mark, which would lie
                // outside the view.
                ASSERT_LT(at + 1, tr.size()) << Name(lang) << " text " << id << " ends in its mnemonic mark";
                EXPECT_NE(tr[at + 1], u' ') << Name(lang) << " text " << id << " underlines a space";
            }
        }
}

TEST_F(ShippedTranslations, MnemonicsAreUniqueWithinTheirMenu) {
    const std::vector<int> menus[] = {
        {53, 54, 60, 55, 51, 50, 52, 56, 57, 58, 59},  // System
        {26, 242, 243, 203, 202, 7, 79},               // Program
    };
    for (int lang = 0; lang < kNamedLanguages; ++lang)
        for (const auto& menu : menus) {
            // Starts empty for each menu of each language, so the System and Program menus may use
            // the same letter.
            std::map<char16_t, int> owner;
            for (int id : menu) {
                const std::u16string_view s = Entry(lang, id);
                const size_t at = s.find(u'&');
                if (at == std::u16string_view::npos || at + 1 >= s.size()) continue;
                // emplace leaves an existing key alone, so on a clash it->second is still the
                // first text that took the letter. Folding makes "&Save" and "&start" collide on
                // "s".
                const auto [it, fresh] = owner.emplace(FoldCase(s[at + 1]), id);
                EXPECT_TRUE(fresh) << Name(lang) << ": texts " << it->second << " and " << id
                                   << " share the mnemonic " << Utf8(s.substr(at + 1, 1));
            }
        }
}

TEST_F(ShippedTranslations, LabelsFitWhereTheInterfaceCutsThem) {
    struct Cut {
        std::vector<int> ids;
        // Counted in UTF-16 units and inclusive: a memory view label of 13 units passes, one of 14
        // fails. A missing text has length 0 and passes here.
        size_t maxUnits;
        const char* where;
    } cuts[] = {
        {{30, 31, 32, 33, 34, 35, 36, 37, 38, 39}, 13, "memory view label"},
        {{7, 9}, 20, "command-bar button"},
    };
    for (int lang = 0; lang < kNamedLanguages; ++lang)
        for (const Cut& cut : cuts)
            for (int id : cut.ids)
                EXPECT_LE(Entry(lang, id).size(), cut.maxUnits)
                    << Name(lang) << " text " << id << " \"" << Utf8(Entry(lang, id)) << "\" is cut as a " << cut.where;
}

TEST(TranslationMarkers, CountsWhatTheProgramInterprets) {
    struct Case {
        // In these literals "\\r" is a backslash and an "r", the two-unit escape that Markers
        // counts as a pair, while "\t" is a real TAB.
        const char16_t* text;
        std::map<std::u16string, int> expected;
    } cases[] = {
        {u"plain text", {}},
        {u"Send #AP# via #IN#", {{u"#AP#", 1}, {u"#IN#", 1}}},
        {u"a\\r\\nb\\r\\n", {{u"\\r", 2}, {u"\\n", 2}}},
        {u"-bg\t(x)", {{u"\t", 1}}},
        {u"\"%s\" %d%%", {{u"%s", 1}, {u"%d", 1}, {u"%%", 1}}},
        {u"#A P# and #AP #", {}},  // damaged placeholders are text, not placeholders
        {u"50 %", {{u"%", 1}}},    // a lone trailing percent still counts
    };
    for (const Case& c : cases) EXPECT_EQ(Markers(c.text), c.expected) << Utf8(c.text);
}

}  // namespace
