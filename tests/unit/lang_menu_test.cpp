// The Language popup as data: which languages it offers, their labels, the
// current one, the second column of long lists and the translator commands.
#include "lang/lang_menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lang/lang_archive.h"
#include "lang_shipped_text.h"

namespace {

using Kind = LanguageMenuItem::Kind;

// An archive with the given language headers (nullptr: a section without
// header); every language translates English text 1, English also has 2.
std::unique_ptr<CLangArchive> WithHeaders(const std::vector<const char16_t*>& headers) {
    // Three sections come before the languages, so the first header passed in becomes language
    // index 0. The "##" added after the loop closes the last language's section.
    std::u16string text = u"\uFEFF##\r\n19=P 1\r\n##\r\nL\r\n##\r\nL\r\n";
    for (size_t i = 0; i < headers.size(); ++i) {
        text += headers[i] ? u"##=" + std::u16string(headers[i]) + u"\r\n" : std::u16string(u"##\r\n");
        text += u"1=one\r\n";
        if (i == CLangArchive::kEnglish) text += u"2=two\r\n";
    }
    text += u"##\r\n";
    auto a = std::make_unique<CLangArchive>();
    EXPECT_TRUE(a->LoadText(text.data(), text.size()));
    return a;
}

// Turns command ids back into archive indexes by subtracting kCmdLanguageFirst. Separators, column
// breaks and translator commands are skipped, so a test can compare the offered languages alone.
std::vector<int> LanguageIndexes(const std::vector<LanguageMenuItem>& items) {
    std::vector<int> out;
    for (const auto& item : items)
        if (item.kind == Kind::Language) out.push_back(static_cast<int>(item.id - kCmdLanguageFirst));
    return out;
}

TEST(LanguageMenu, LabelsPlainAndNumbered) {
    EXPECT_EQ(LanguageItemLabel(1, u"English\tEnglisch", 100, false), u"English\tEnglisch / 100 %");
    EXPECT_EQ(LanguageItemLabel(1, u"English\tEnglisch", 100, true), u"1 English\tEnglisch / 100 %");
    EXPECT_EQ(LanguageItemLabel(12, u"Thai language", 0, true), u"12 Thai language / 0 %");
}

// The expected breaks fit count / 2 + 2 with integer division: 11 gives 5 + 2 = 7, and 64 gives 32
// + 2 = 34. With the separator and two commands following the languages, 11 languages split into
// seven entries on the left and 4 + 3 on the right. Up to ten items the result is -1, meaning no
// break.
TEST(LanguageMenu, ColumnBreakOnlyAboveTenItems) {
    const struct {
        int count, at;
    } cases[] = {{0, -1}, {9, -1}, {10, -1}, {11, 7}, {12, 8}, {64, 34}};
    for (const auto& c : cases) EXPECT_EQ(LanguageColumnBreak(c.count), c.at) << c.count << " items";
}

TEST(LanguageMenu, ShippedArchiveOffersNineLanguagesThenTheTranslatorCommands) {
    const std::u16string text = ShippedText();
    CLangArchive a;
    ASSERT_TRUE(a.LoadText(text.data(), text.size()));
    a.SetCurrentIndex(CLangArchive::kGerman);
    const auto items = LanguageMenuItems(a, false);
    // Nine languages, a separator and two commands. The check is fatal because fixed indexes up to
    // 11 are read below.
    ASSERT_EQ(items.size(), 12u);
    EXPECT_EQ(LanguageIndexes(items), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(items[1].text, u"English\tEnglisch / 100 %");
    EXPECT_TRUE(items[0].current);
    for (size_t i = 1; i < 9; ++i) EXPECT_FALSE(items[i].current) << i;
    EXPECT_EQ(items[9], LanguageMenuItem{Kind::Separator});
    EXPECT_EQ(items[10], (LanguageMenuItem{Kind::Command, kCmdTranslate, u"Translate"}));
    EXPECT_EQ(items[11], (LanguageMenuItem{Kind::Command, kCmdLoadTranslation, u"Load from File (Unicode)"}));

    a.SetCurrentIndex(5);
    const auto numbered = LanguageMenuItems(a, true);
    EXPECT_EQ(numbered[1].text, u"1 English\tEnglisch / 100 %");
    EXPECT_TRUE(numbered[5].current);
    EXPECT_FALSE(numbered[0].current);
}

TEST(LanguageMenu, ShortOrMissingHeadersAreLeftOut) {
    // "Thai" has no TAB and five units or fewer; the unnamed section neither.
    auto a = WithHeaders({u"German\tDeutsch", u"English\tEnglisch", u"Thai", u"Ab\tcd", u"Abc\tde", nullptr});
    // "Abc\tde" has six units and stays, while "Ab\tcd" has five and goes in spite of its TAB. The
    // ids carry archive indexes, hence 4 and not 2 for the last entry: leaving out a language must
    // not renumber those after it.
    EXPECT_EQ(LanguageIndexes(LanguageMenuItems(*a, false)), (std::vector<int>{0, 1, 4}));
    // Percentages are each language's own: half of English's two texts.
    EXPECT_EQ(LanguageMenuItems(*a, false)[0].text, u"German\tDeutsch / 50 %");
}

TEST(LanguageMenu, ElevenLanguagesBreakBeforeTheEighth) {
    std::vector<std::u16string> names;
    for (int i = 0; i < 11; ++i) names.push_back(u"Language" + std::u16string(1, static_cast<char16_t>(u'A' + i)));
    // The pointers are collected once names has stopped growing, as a reallocation could move the
    // strings and leave them dangling.
    std::vector<const char16_t*> headers;
    for (const auto& n : names) headers.push_back(n.c_str());
    auto a = WithHeaders(headers);
    const auto items = LanguageMenuItems(*a, false);
    ASSERT_EQ(items.size(), 11u + 1 + 3);
    // The break occupies position 7 itself, which pushes language 7 to position 8 while its id
    // stays kCmdLanguageFirst + 7.
    EXPECT_EQ(items[7].kind, Kind::ColumnBreak);
    EXPECT_EQ(items[6].id, kCmdLanguageFirst + 6);
    EXPECT_EQ(items[8].id, kCmdLanguageFirst + 7);
}

}  // namespace
