/*
 * Checks a language archive that keeps all texts of the program in one UTF-16 text, split at "##"
 * pairs into an info section, two licences and the languages. LoadPacked takes the full route of
 * compressing, framing, finding, decoding and parsing, while LoadPlain hands the text straight to
 * the parser. Lookups then depend on the current language index and fall back to English. Later
 * tests cover damaged input, a test translation laid over the tables, and the language files in
 * the source tree.
 */
#include "lang/lang_archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lang/lang_source.h"
#include "lang/lzari.h"
#include "lang_shipped_text.h"

namespace {

// Turns null into a visible word, so that an absent entry and an empty one compare as different.
// Building a string from a null pointer would be undefined.
std::u16string Str(const char16_t* s) { return s ? std::u16string(s) : std::u16string(u"<null>"); }

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// UTF-16 text -> compressed block, as the packing tool produces it.
std::vector<uint8_t> Compress(const std::u16string& text) {
    // The coder works on bytes, so each unit is first written low byte first.
    std::vector<uint8_t> bytes = Utf16LeBytes(text);
    return LzariEncode(bytes.data(), bytes.size());
}

// A file image with the block framed between the markers, some unrelated
// bytes around it and filler spaces behind the coded stream.
std::vector<uint8_t> Frame(const std::vector<uint8_t>& block, size_t filler = 300) {
    std::vector<uint8_t> image = Bytes("MZ\x90\x00 some program bytes <!- ----");
    const std::string start = CLangArchive::StartMarker(), end = CLangArchive::EndMarker();
    image.insert(image.end(), start.begin(), start.end());
    image.insert(image.end(), block.begin(), block.end());
    // The filler lies before the end marker and so belongs to the block that FindBlock reports.
    // The decoder has to stop by the declared size and not at the end of the block.
    image.insert(image.end(), filler, ' ');
    image.insert(image.end(), end.begin(), end.end());
    const std::string tail = "trailing resource data";
    image.insert(image.end(), tail.begin(), tail.end());
    return image;
}

// Full round: text -> compressed, framed image -> found, decoded, parsed.
std::unique_ptr<CLangArchive> LoadPacked(const std::u16string& text) {
    auto image = Frame(Compress(text));
    // The image is local and gone when this function returns, so the archive must hold its own
    // decoded text. EXPECT is used because ASSERT needs a function that returns void.
    size_t offset = 0, length = 0;
    EXPECT_TRUE(CLangArchive::FindBlock(image.data(), image.size(), &offset, &length));
    auto a = std::make_unique<CLangArchive>();
    EXPECT_TRUE(a->LoadBlock(image.data() + offset, length));
    return a;
}

// Callers pass temporaries that end before the first lookup, so LoadText has to keep a copy of the
// units it is given.
std::unique_ptr<CLangArchive> LoadPlain(const std::u16string& text) {
    auto a = std::make_unique<CLangArchive>();
    EXPECT_TRUE(a->LoadText(text.data(), text.size()));
    return a;
}

// Starts with the line end of the header line, because the test for the raw English copy compares
// against this same string.
const std::u16string kEnglishSection =
    u"\r\n[INFO]\r\nTranslatorName=Me\r\n1=File\r\n2=Edit\r\n3=Only English\r\n7=E&xit\r\n"
    u"8=Line \\n break #AP#\r\n300=Three hundred\r\n-4=negative\r\n";

// Info section, two licences, German, English, a header without TAB holding
// only a LastUpdated line, and the unnamed closing section.
const std::u16string kSample =
    u"\uFEFF##\r\n"
    u"19=Prod 1.0\r\n"
    u"5=a\\qb\\\r\n"
    u"25=x\\r\\ny\\r\\n\\r\\nLangName=\r\n"
    u"26=\\\\n\r\n"
    u"-3=negative\r\n"
    u"200=out of range\r\n"
    u"comment line\r\n"
    u"##\r\nEnglish licence\r\n"
    u"##\r\nDeutsche Lizenz\r\n"
    u"##=German\tDeutsch\r\n"
    u"[INFO]\r\nTranslatorName=Hans\r\nLastUpdated=2024\r\n1=Datei\r\n2=\r\n7=Be&enden\r\n300=Dreihundert\r\n"
    u"##=English\tEnglisch" +
    kEnglishSection +
    u"##=Thai\r\n"
    u"LastUpdated=1.1.2020\r\n"
    u"##\r\n\r\n";

// One archive serves all tests of this fixture. They may change nothing in it but the current
// index, which SetUp puts back to English before each test.
class SampleArchive : public ::testing::Test {
protected:
    // Gives up the unique_ptr so that the static raw pointer owns the archive until
    // TearDownTestSuite deletes it.
    static void SetUpTestSuite() { archive_ = LoadPacked(kSample).release(); }
    static void TearDownTestSuite() {
        delete archive_;
        archive_ = nullptr;
    }
    void SetUp() override { archive_->SetCurrentIndex(CLangArchive::kEnglish); }
    static CLangArchive* archive_;
};
CLangArchive* SampleArchive::archive_ = nullptr;

// Present but empty and absent are different states: German id 2 stays empty, while German id 3
// shows the English text. An index that is negative or not below the count of 4 reads the English
// table directly.
TEST_F(SampleArchive, LookupFollowsCurrentLanguageThenEnglish) {
    struct Case {
        int lang, id;
        const char16_t* expected;
    } cases[] = {
        {1, 1, u"File"},
        {1, 7, u"E&xit"},
        {1, 8, u"Line \\n break #AP#"},  // language texts keep their escapes and placeholders
        {1, 300, u"Three hundred"},      // ids above 255 work as well
        {0, 1, u"Datei"},
        {0, 7, u"Be&enden"},
        {0, 2, u""},                     // present but empty: not replaced by English
        {0, 3, u"Only English"},         // absent: English
        {0, 99, u""},                    // absent in both
        {0, 300, u"Dreihundert"},
        {0, 0, u"2024"},                 // TranslatorName= and LastUpdated= land on 0, last wins
        {1, 0, u"Me"},
        {1, -4, u""},                    // negative ids are never stored
        {2, 0, u"1.1.2020"},
        {2, 1, u"File"},
        {3, 1, u"File"},                 // the unnamed closing section behaves like English
        {3, 7, u"E&xit"},
        {9, 1, u"File"},                 // not below the language count
        {64, 7, u"E&xit"},
        {-1, 1, u"File"},
        {INT_MAX, 2, u"Edit"},
    };
    for (const Case& c : cases) {
        archive_->SetCurrentIndex(c.lang);
        EXPECT_EQ(Str(archive_->Text(c.id)), c.expected) << "language " << c.lang << " id " << c.id;
    }
}

TEST_F(SampleArchive, LookupReturnsPointersIntoTheTextAndCreatesNothing) {
    archive_->SetCurrentIndex(0);
    // These comparisons are between addresses, not texts: a lookup returns the stored text itself,
    // and the fallback returns the very entry of the English table.
    EXPECT_EQ(archive_->Text(1), archive_->Text(1));
    EXPECT_EQ(archive_->Text(3), archive_->Entry(1, 3));
    EXPECT_EQ(archive_->Entry(0, 3), nullptr);
    // Asks for ids that do not exist and then checks that no entry appeared. A lookup that inserts
    // on a miss would turn the absent German id 3 into an empty text and hide the English one from
    // then on.
    archive_->Text(3);
    archive_->Text(1000);
    EXPECT_EQ(archive_->Entry(0, 3), nullptr);
    EXPECT_EQ(archive_->Entry(0, 1000), nullptr);
    EXPECT_EQ(archive_->Entry(1, 1000), nullptr);
}

TEST_F(SampleArchive, HeadersAndNativeNames) {
    // The unnamed closing section counts as a language, although its header is null. Code that
    // goes over all languages has to expect that null.
    EXPECT_EQ(archive_->LanguageCount(), 4);
    EXPECT_EQ(Str(archive_->Header(0)), u"German\tDeutsch");
    EXPECT_EQ(Str(archive_->Header(1)), u"English\tEnglisch");
    EXPECT_EQ(Str(archive_->Header(2)), u"Thai");
    EXPECT_EQ(archive_->Header(3), nullptr);
    struct Case {
        int lang;
        const char16_t* expected;
    } cases[] = {
        {0, u"Deutsch"}, {1, u"Englisch"}, {2, u"Thai"}, {3, u"English"},
        {9, u"English"}, {64, u"English"}, {-1, u"English"},
    };
    // The native name is the part behind the TAB, or the whole header if there is none. Without a
    // header or with an index out of range it is the word "English".
    for (const Case& c : cases) {
        archive_->SetCurrentIndex(c.lang);
        EXPECT_EQ(Str(archive_->NativeName()), c.expected) << "language " << c.lang;
    }
}

// The English ids that have text form the base, and a language scores by its own entries with
// text. German has 3 of 6, which is 50.
TEST_F(SampleArchive, CompletenessCountsNonEmptyEnglishIdsBelow256) {
    // English ids with text below 256: 0 1 2 3 7 8.
    EXPECT_EQ(archive_->Completeness(1), 100);
    EXPECT_EQ(archive_->Completeness(0), 50);  // 0 1 7; 2 is empty, 300 is out of range
    EXPECT_EQ(archive_->Completeness(2), 16);  // only the LastUpdated line: 1 of 6
    // Text() shows English for this section, but borrowed texts do not count towards its
    // percentage.
    EXPECT_EQ(archive_->Completeness(3), 0);
}

// Only the info section has its escapes replaced; language texts keep theirs. Unlike Entry(),
// InfoText() answers an unknown or out-of-range id with an empty string and not with null.
TEST_F(SampleArchive, InfoSectionHasEscapesReplaced) {
    struct Case {
        int id;
        const char16_t* expected;
    } cases[] = {
        {19, u"Prod 1.0"},
        {5, u"a\\qb\\"},                        // backslash before another letter, and at the end
        {25, u"x\r\ny\r\n\r\nLangName="},
        {26, u"\\\n"},                           // backslash, backslash, n
        {0, u""},
        {22, u""},
        {127, u""},
        {128, u""},
        {200, u""},
        {-3, u""},
    };
    // In id 26 the first backslash is followed by another backslash, which is no escape, so it
    // stays. The second one and the n then become a line feed.
    for (const Case& c : cases) EXPECT_EQ(Str(archive_->InfoText(c.id)), c.expected) << "id " << c.id;
}

TEST_F(SampleArchive, LicencesAndRawEnglishCopy) {
    // A licence runs from behind its "##" line up to the next pair and keeps its final line end.
    // English comes first in the text.
    EXPECT_EQ(Str(archive_->EnglishLicence()), u"English licence\r\n");
    EXPECT_EQ(Str(archive_->GermanLicence()), u"Deutsche Lizenz\r\n");
    // The copy is taken before the lines are cut apart; it starts behind the
    // header's CR.
    EXPECT_EQ(archive_->RawEnglish(), kEnglishSection.substr(1));
}

TEST(LangArchive, PackedAndPlainTextGiveTheSameTables) {
    auto packed = LoadPacked(kSample);
    auto plain = LoadPlain(kSample);
    ASSERT_EQ(packed->LanguageCount(), plain->LanguageCount());
    for (int lang = 0; lang < plain->LanguageCount(); ++lang) {
        EXPECT_EQ(packed->Completeness(lang), plain->Completeness(lang));
        // The range starts below zero and goes past 300, the highest id in the sample, so both
        // refused and large ids are compared.
        for (int id = -5; id < 310; ++id) EXPECT_EQ(Str(packed->Entry(lang, id)), Str(plain->Entry(lang, id)));
    }
    for (int id = 0; id < CLangArchive::kInfoTexts; ++id) EXPECT_EQ(Str(packed->InfoText(id)), Str(plain->InfoText(id)));
    EXPECT_EQ(packed->RawEnglish(), plain->RawEnglish());
}

// The id is read like a C integer: leading blanks and a plus sign are allowed, reading stops at
// the first other character, and a number that is too large becomes INT_MAX. The text starts
// behind the first "=", so "16==x" gives "=x".
TEST(LangArchive, LineNumbersAndTexts) {
    struct Case {
        const char16_t* line;
        int id;
        const char16_t* text;
    } cases[] = {
        {u"12=plain", 12, u"plain"},
        {u"  +13=signed", 13, u"signed"},
        {u"\t14=tab", 14, u"tab"},
        {u"15abc=digits end at the first other character", 15, u"digits end at the first other character"},
        {u"16==x", 16, u"=x"},
        {u"17 = spaced", 17, u" spaced"},
        {u"18=a=b", 18, u"a=b"},
        {u"99999999999=huge", INT_MAX, u"huge"},
        {u"19=cr\rinside", 19, u"cr\rinside"},
    };
    // The first three pairs stand for the info section and the two licences, so the fourth opens
    // language 0. Most texts in the tests below start this way.
    std::u16string text = u"\uFEFF##\r\n##\r\n##\r\n##=English\tEnglisch\r\n";
    for (const Case& c : cases) text += std::u16string(c.line) + u"\r\n";
    // A line ends at the line feed, and a CR is dropped only directly before it. That is why a
    // plain LF works and the CR inside case 19 stays.
    text += u"20 no equals sign\r\n21=unix line end\n-22=negative\r\n##\r\n";
    auto a = LoadPlain(text);
    for (const Case& c : cases) EXPECT_EQ(Str(a->Entry(0, c.id)), c.text) << "case " << (&c - cases);
    EXPECT_EQ(a->Entry(0, 20), nullptr);
    EXPECT_EQ(Str(a->Entry(0, 21)), u"unix line end");
    EXPECT_EQ(a->Entry(0, -22), nullptr);
}

// A line counts only once its line feed has been seen. This holds at the end of each section as
// well as at the end of the text, so "2=Zwei##" is lost.
TEST(LangArchive, LastLineWithoutLineFeedIsIgnored) {
    auto a = LoadPlain(
        u"\uFEFF##\r\n19=kept\r\n30=no line feed##\r\n##\r\n"
        u"##=German\tDeutsch\r\n1=Eins\r\n2=Zwei##=English\tEnglisch\r\n1=One\r\n2=Two\r\n3=Three");
    EXPECT_EQ(Str(a->InfoText(19)), u"kept");
    EXPECT_EQ(Str(a->InfoText(30)), u"");
    EXPECT_EQ(Str(a->Entry(0, 1)), u"Eins");
    EXPECT_EQ(a->Entry(0, 2), nullptr);
    EXPECT_EQ(Str(a->Entry(1, 2)), u"Two");
    EXPECT_EQ(a->Entry(1, 3), nullptr);
    a->SetCurrentIndex(0);
    // The German line was dropped, so id 2 is absent there and not empty, and the lookup goes on
    // to English.
    EXPECT_EQ(Str(a->Text(2)), u"Two");
}

TEST(LangArchive, CompletenessIsTruncatedPercentage) {
    struct Case {
        int englishIds;
        int translatedIds;  // the first ones of the English ids
        int expected;
    } cases[] = {
        {168, 167, 99}, {168, 168, 100}, {3, 1, 33}, {3, 2, 66}, {10, 7, 70}, {256, 1, 0}, {5, 0, 0},
    };
    // The percentage is cut, not rounded: 167 of 168 is 99.4 and gives 99, so 100 means that
    // nothing is left to translate. One of 256 gives 0.
    for (const Case& c : cases) {
        std::u16string text = u"\uFEFF##\r\n##\r\n##\r\n##=German\tDeutsch\r\n";
        for (int id = 0; id < c.translatedIds; ++id) {
            std::string line = std::to_string(id) + "=de\r\n";
            text.append(line.begin(), line.end());
        }
        text += u"##=English\tEnglisch\r\n";
        for (int id = 0; id < c.englishIds; ++id) {
            std::string line = std::to_string(id) + "=en\r\n";
            text.append(line.begin(), line.end());
        }
        text += u"##\r\n";
        auto a = LoadPlain(text);
        EXPECT_EQ(a->Completeness(0), c.expected) << c.translatedIds << " of " << c.englishIds;
        EXPECT_EQ(a->Completeness(1), 100);
    }
}

// Without an English section there is no base to divide by and nothing to fall back on.
// Percentages are then 0 and failed lookups give an empty string, while the German texts still
// work.
TEST(LangArchive, WithoutEnglishEveryPercentageIsZero) {
    auto a = LoadPlain(u"\uFEFF##\r\n##\r\n##\r\n##=German\tDeutsch\r\n1=Eins\r\n");
    EXPECT_EQ(a->LanguageCount(), 1);
    EXPECT_EQ(a->Completeness(0), 0);
    EXPECT_EQ(a->RawEnglish(), u"");
    // Only index 0 exists, so 1 is out of range and leads to the English table, which is empty
    // here.
    a->SetCurrentIndex(1);
    EXPECT_EQ(Str(a->Text(1)), u"");
    a->SetCurrentIndex(0);
    EXPECT_EQ(Str(a->Text(1)), u"Eins");
}

TEST(LangArchive, SectionScanEdgeCases) {
    struct Case {
        const char16_t* text;
        int count;
        const char16_t* header0;  // nullptr: none
        int id;                   // looked up in language 0
        const char16_t* entry;    // nullptr: absent
    } cases[] = {
        // Header line never ended by CR: a language without name and texts.
        {u"\uFEFF##\r\n##\r\n##\r\n##=German\tDeutsch 1=x\n", 1, nullptr, 1, nullptr},
        // Pair at the very end of the text.
        {u"\uFEFF##\r\n##\r\n##\r\n##=German\tDeutsch\r\n1=Eins\r\n##", 2, u"German\tDeutsch", 1, u"Eins"},
        {u"\uFEFF##", 0, nullptr, 1, nullptr},
        {u"\uFEFF##\r\n1=x\r\n##", 0, nullptr, 1, nullptr},
        // Without "=" the section starts two units behind the pair.
        {u"\uFEFF##\r\n##\r\n##\r\n##ab5=five\r\n##=English\tEnglisch\r\n5=en\r\n", 2, nullptr, 5, u"five"},
        {u"\uFEFF##\r\n##\r\n##\r\n##a5=five\r\n", 1, nullptr, 5, nullptr},
        // Empty header.
        {u"\uFEFF##\r\n##\r\n##\r\n##=\r\n1=a\r\n", 1, u"", 1, u"a"},
        // No pairs at all, and an empty text.
        {u"\uFEFF1=x\r\n", 0, nullptr, 1, nullptr},
        {u"", 0, nullptr, 1, nullptr},
    };
    // Two units are skipped behind a pair that has no "=". In "##ab5=five" that leaves "5=five"
    // and id 5. In "##a5=five" the digit is skipped too, and id 5 stays absent. A pair at the very
    // end still opens a section, which explains the count of 2 in the second row.
    for (const Case& c : cases) {
        auto a = LoadPlain(c.text);
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(a->LanguageCount(), c.count);
        EXPECT_EQ(Str(a->Header(0)), Str(c.header0));
        EXPECT_EQ(Str(a->Entry(0, c.id)), Str(c.entry));
        a->SetCurrentIndex(0);
        // No row offers an English text for an absent id, so the lookup has to end in an empty
        // string and not in null.
        EXPECT_EQ(Str(a->Text(c.id)), c.entry ? c.entry : u"");
    }
}

TEST(LangArchive, SectionsBeyondSixtyFourAreIgnored) {
    std::u16string text = u"\uFEFF##\r\n##\r\n##\r\n";
    for (int i = 0; i < 70; ++i) {
        // Each section gets an id of its own, 100 plus its number, so a text that lands in the
        // wrong table can be traced to its section.
        std::string s = "##=Lang" + std::to_string(i) + "\tOwn" + std::to_string(i) + "\r\n1=t" +
                        std::to_string(i) + "\r\n" + std::to_string(100 + i) + "=x\r\n";
        text.append(s.begin(), s.end());
    }
    auto a = LoadPacked(text);
    EXPECT_EQ(a->LanguageCount(), CLangArchive::kMaxLanguages);
    EXPECT_EQ(Str(a->Header(63)), u"Lang63\tOwn63");
    EXPECT_EQ(a->Header(64), nullptr);
    EXPECT_EQ(Str(a->Entry(63, 1)), u"t63");
    EXPECT_EQ(Str(a->Entry(63, 163)), u"x");
    EXPECT_EQ(a->Entry(63, 164), nullptr);  // a skipped section does not spill into the last one
    a->SetCurrentIndex(63);
    EXPECT_EQ(Str(a->Text(1)), u"t63");
    EXPECT_EQ(Str(a->NativeName()), u"Own63");
    a->SetCurrentIndex(64);
    // Index 64 is out of range, so the text comes from the second language, here "t1". The native
    // name does not follow it: it is the word "English" and not "Own1".
    EXPECT_EQ(Str(a->Text(1)), u"t1");
    EXPECT_EQ(Str(a->NativeName()), u"English");
}

TEST(LangArchive, RawEnglishIsTruncatedToItsBuffer) {
    std::u16string english = u"\r\n";
    // Ids repeat from 250 on, so the text can outgrow the buffer while the table keeps 250
    // entries.
    for (int id = 0; english.size() < 12000; ++id) {
        std::string s = std::to_string(id % 250) + "=some longer English text line\r\n";
        english.append(s.begin(), s.end());
    }
    auto a = LoadPlain(u"\uFEFF##\r\n##\r\n##\r\n##=German\tDeutsch\r\n##=English\tEnglisch" + english + u"##\r\n");
    // One unit of the buffer is reserved for the terminator, so the longest copy is one shorter
    // than the constant.
    ASSERT_EQ(a->RawEnglish().size(), CLangArchive::kRawEnglishUnits - 1);
    EXPECT_EQ(a->RawEnglish(), english.substr(1, CLangArchive::kRawEnglishUnits - 1));
    // Only the raw copy is cut. The table is built from the whole text.
    EXPECT_EQ(Str(a->Entry(1, 249)), u"some longer English text line");
}

TEST(LangArchive, TestTranslationMode) {
    auto a = LoadPlain(kSample);
    a->SetCurrentIndex(0);
    EXPECT_FALSE(a->TestMode());
    EXPECT_EQ(a->TestEntry(1), nullptr);

    // Lines before the pair are ignored here because they hold no "=", and the header becomes text
    // 0. The negative id is not stored, as in the language tables.
    a->AddTestTranslation(u"request text\r\n##=Klingon\tTlhIngan\r\n1=Eins\r\n2=\r\n-9=neg\r\n");
    EXPECT_TRUE(a->TestMode());
    struct Case {
        int id;
        const char16_t* expected;
    } first[] = {
        {0, u"Klingon\tTlhIngan"}, {1, u"Eins"}, {2, u""}, {3, u"str:3?"}, {7, u"str:7?"},
        {-9, u"str:-9?"}, {INT_MIN, u"str:-2147483648?"}, {1000, u"str:1000?"},
    };
    // In test mode an absent id shows its number instead of the English text, so gaps in the
    // translation are visible. An empty entry still counts as present and stays empty.
    for (const Case& c : first) EXPECT_EQ(Str(a->Text(c.id)), c.expected) << "id " << c.id;
    // The placeholder buffer is shared: it holds only the latest one.
    const char16_t* p3 = a->Text(3);
    // This second call overwrites what p3 points to. A caller that needs two placeholders at once
    // has to copy the first.
    a->Text(4);
    EXPECT_EQ(Str(p3), u"str:4?");

    // A second file merges into the table.
    a->AddTestTranslation(u"3=Drei\r\n1=One\r\n");
    // The new file needs no "##" header. Its ids replace or add entries, and id 2 from the first
    // file stays.
    Case second[] = {{1, u"One"}, {2, u""}, {3, u"Drei"}, {7, u"str:7?"}};
    for (const Case& c : second) EXPECT_EQ(Str(a->Text(c.id)), c.expected) << "id " << c.id;
    EXPECT_EQ(Str(a->TestEntry(3)), u"Drei");
    EXPECT_EQ(a->TestEntry(7), nullptr);
    // The language tables are untouched.
    EXPECT_EQ(Str(a->Entry(0, 1)), u"Datei");
}

TEST(LangArchive, TestTranslationWithEmptyFile) {
    auto a = LoadPlain(kSample);
    // Even an empty file turns the mode on, so from here each text is a placeholder.
    a->AddTestTranslation(u"");
    EXPECT_TRUE(a->TestMode());
    EXPECT_EQ(Str(a->Text(1)), u"str:1?");
}

// Frame() and the search test take the markers from these accessors and would pass with changed
// ones as well. Only the literal text here notices a change that would make existing packed files
// unreadable.
TEST(LangArchive, MarkersAreTheFramingLines) {
    EXPECT_EQ(CLangArchive::StartMarker(), "\n<!- ------SDSGDGSDHREETETBCNMJUKR----------\n");
    EXPECT_EQ(CLangArchive::EndMarker(), "\n-------SDSGDGSDHREETETBCNMJUKR-------- -->\n");
}

// The block runs from the first start marker to the first end marker. A second start marker in
// between is part of the block, an end marker in front of the start is a failure, and an empty
// block is a valid result.
TEST(LangArchive, FramingSearch) {
    const std::string start = CLangArchive::StartMarker(), end = CLangArchive::EndMarker();
    struct Case {
        std::string image;
        bool found;
        std::string block;
    } cases[] = {
        {"abc" + start + "BLOCK" + end + "xyz", true, "BLOCK"},
        {start + end, true, ""},
        {start + "A" + end + start + "B" + end, true, "A"},       // first occurrence of each
        {start + "A" + start + "B" + end, true, "A" + start + "B"},
        {"abc" + start + "BLOCK", false, ""},
        {"BLOCK" + end, false, ""},
        {end + "BLOCK" + start, false, ""},                        // out of order
        {start.substr(0, start.size() - 1) + "BLOCK" + end, false, ""},
        {start + "BLOCK" + end.substr(1), false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        auto image = Bytes(c.image);
        size_t offset = 0, length = 0;
        // Stops here on a wrong verdict, because offset and length mean something only after a
        // successful search.
        ASSERT_EQ(CLangArchive::FindBlock(image.data(), image.size(), &offset, &length), c.found);
        if (c.found) {
            EXPECT_EQ(c.image.substr(offset, length), c.block);
        }
    }
}

TEST(LangArchive, DamagedBlocks) {
    const std::vector<uint8_t> good = Compress(kSample);
    auto a = std::make_unique<CLangArchive>();
    // Too short to hold the declared size, or a size the decoder cannot hold.
    EXPECT_FALSE(a->LoadBlock(good.data(), 3));
    // The first four bytes declare the decoded size, low byte first. The value here is far above
    // the allowed maximum.
    const uint8_t huge[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x12, 0x34};
    EXPECT_FALSE(a->LoadBlock(huge, sizeof huge));

    // Filler behind the stream changes nothing.
    std::vector<uint8_t> padded = good;
    padded.insert(padded.end(), 5000, ' ');
    ASSERT_TRUE(a->LoadBlock(padded.data(), padded.size()));
    EXPECT_EQ(Str(a->Entry(0, 1)), u"Datei");
    EXPECT_EQ(Str(a->InfoText(25)), u"x\r\ny\r\n\r\nLangName=");

    // A cut or corrupted stream decodes to damaged text: it loads, lookups
    // stay safe, and the archive does not count as complete.
    std::vector<uint8_t> corrupt = good;
    // XOR with a nonzero value changes each byte it touches. Starting at 40 leaves the declared
    // size and the beginning of the stream intact.
    for (size_t i = 40; i < corrupt.size(); i += 37) corrupt[i] ^= 0x5A;
    std::vector<uint8_t> firstByte = good;
    // Byte 4 is the first one behind the size, so the coded stream is wrong from its start.
    firstByte[4] ^= 0x01;
    std::vector<uint8_t> sizeZero = good;
    // A declared size of zero decodes to an empty text. That loads, but is not complete.
    std::fill(sizeZero.begin(), sizeZero.begin() + 4, 0);
    const std::vector<uint8_t> damaged[] = {
        std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2),
        std::vector<uint8_t>(good.begin(), good.begin() + 4),
        corrupt,
        firstByte,
        sizeZero,
    };
    for (const auto& block : damaged) {
        SCOPED_TRACE(testing::Message() << "case " << (&block - damaged));
        auto d = std::make_unique<CLangArchive>();
        // Damage in the stream is not a load error. Callers have to ask Complete() as well before
        // they rely on the texts.
        ASSERT_TRUE(d->LoadBlock(block.data(), block.size()));
        EXPECT_FALSE(d->Complete());
        EXPECT_LE(d->LanguageCount(), CLangArchive::kMaxLanguages);
        // Goes one step past both ends of the valid indices, so the English fallback is tried on
        // damaged tables too.
        for (int lang = -1; lang <= d->LanguageCount(); ++lang) {
            d->SetCurrentIndex(lang);
            for (int id = 0; id < 300; ++id) ASSERT_NE(d->Text(id), nullptr);
            ASSERT_NE(d->NativeName(), nullptr);
        }
        for (int id = 0; id < 128; ++id) ASSERT_NE(d->InfoText(id), nullptr);
    }
    // This archive refused two blocks before it took the padded one, so a refusal does not spoil a
    // later load.
    EXPECT_TRUE(a->Complete());
}

// Decoded text that lacks a part the program cannot start without.
TEST(LangArchive, TextWithoutMarkInfoOrEnglishIsDamaged) {
    const std::u16string info = u"##\r\n19=Prod 1.0\r\n";
    const std::u16string licences = u"##\r\nEN\r\n##\r\nDE\r\n";
    const std::u16string german = u"##=German\tDeutsch\r\n1=Datei\r\n";
    const std::u16string english = u"##=English\tEnglisch\r\n1=File\r\n";
    struct Case {
        const char* label;
        std::u16string text;
        bool complete;
    };
    // Three things make a text complete: the mark U+FEFF at the start, at least one info text and
    // at least one English text. A section that is there but holds no numbered line does not
    // count, as the rows with "comment" and "[INFO]" show.
    const Case cases[] = {
        {"complete", u"\uFEFF" + info + licences + german + english + u"##\r\n", true},
        {"no byte-order mark", info + licences + german + english + u"##\r\n", false},
        {"byte-swapped mark", u"\uFFFE" + info + licences + german + english + u"##\r\n", false},
        {"no info section", u"\uFEFF", false},
        {"info section without a text", u"\uFEFF##\r\ncomment\r\n" + licences + german + english + u"##\r\n",
         false},
        {"German only", u"\uFEFF" + info + licences + german, false},
        {"English section without a text", u"\uFEFF" + info + licences + german + u"##=English\r\n[INFO]\r\n##\r\n",
         false},
        {"empty", u"", false},
    };
    for (const Case& c : cases) {
        auto a = std::make_unique<CLangArchive>();
        ASSERT_TRUE(a->LoadText(c.text.data(), c.text.size())) << c.label;
        EXPECT_EQ(a->Complete(), c.complete) << c.label;
        // The same text goes through the packed route into the same archive, and the verdict must
        // not depend on the route.
        const std::vector<uint8_t> block = Compress(c.text);
        ASSERT_TRUE(a->LoadBlock(block.data(), block.size())) << c.label;
        EXPECT_EQ(a->Complete(), c.complete) << c.label;
    }
}

TEST(LangArchive, DeclaredSizeIsCappedAtSixteenMebibytes) {
    EXPECT_EQ(CLangArchive::kMaxDeclaredSize, 16u << 20);
    // The first value is the smallest even size above the limit. All three are even, so they are
    // refused for their size and not for ending in half a unit.
    for (uint32_t declared : {(16u << 20) + 2, 0x40000000u, 0xFFFFFFFEu}) {
        uint8_t block[16] = {};
        // Only the size field is filled in. The refusal has to come from these four bytes, before
        // memory of that size is requested.
        std::memcpy(block, &declared, 4);
        auto a = std::make_unique<CLangArchive>();
        EXPECT_FALSE(a->LoadBlock(block, sizeof block)) << declared;
    }
}

// The free functions and Lang() work on one shared index. The test ends with English, so tests
// that run later in the process do not inherit German.
TEST(LangArchive, ProcessWideAccessors) {
    SetLangIndex(0);
    EXPECT_EQ(LangIndex(), 0);
    EXPECT_EQ(Lang().CurrentIndex(), 0);
    SetLangIndex(CLangArchive::kEnglish);
    EXPECT_EQ(LangIndex(), 1);
}

}  // namespace

// Builds the text from the language files in the source tree, in the same form that the archive
// parses. On a build error the expectation fails, but the text is still returned.
std::u16string ShippedText() {
    namespace fs = std::filesystem;
    std::vector<fs::path> paths;
    for (const auto& e : fs::directory_iterator(fs::path(MNEMORA_SOURCE_DIR) / "resources" / "lang"))
        if (e.path().extension() == ".txt") paths.push_back(e.path());
    // A directory lists its files in no defined order. Sorting makes the input order, and with it
    // a failure, repeatable.
    std::sort(paths.begin(), paths.end());
    std::vector<LangSourceFile> files;
    for (const auto& p : paths) {
        // Binary mode keeps line ends and encoding bytes as they are in the file, so BuildLangText
        // sees the real content on each platform.
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        files.push_back({p.filename().string(), s.str()});
    }
    std::u16string text;
    std::string error;
    EXPECT_TRUE(BuildLangText(files, text, error)) << error;
    return text;
}

namespace {

TEST(ShippedArchive, LanguagesAndInfo) {
    const std::u16string text = ShippedText();
    if (text.find(u"##=English") == std::u16string::npos) GTEST_SKIP() << "resources/lang has no languages yet";
    auto a = LoadPacked(text);
    // Ten counts the unnamed closing section too, so nine languages have a name and Header(9) is
    // null. A new language file changes both numbers.
    ASSERT_EQ(a->LanguageCount(), 10);
    EXPECT_EQ(Str(a->InfoText(19)), u"Mnemora 1.06");
    EXPECT_EQ(a->Completeness(CLangArchive::kEnglish), 100);
    EXPECT_EQ(a->Completeness(CLangArchive::kGerman), 100);
    EXPECT_EQ(Str(a->Header(0)), u"German\tDeutsch");
    EXPECT_EQ(Str(a->Header(1)), u"English\tEnglisch");
    EXPECT_EQ(a->Header(9), nullptr);
    // Completeness looks only at ids below 256 and only from the English side. This loop also
    // finds larger ids and German ids that English lacks; an id absent in German would quietly
    // show English text.
    for (int id = -1; id < 1000; ++id)
        EXPECT_EQ(a->Entry(0, id) != nullptr, a->Entry(1, id) != nullptr) << "German and English differ at id " << id;
    a->SetCurrentIndex(CLangArchive::kEnglish);
    EXPECT_EQ(Str(a->Text(7)), u"E&xit");
    EXPECT_EQ(Str(a->Text(40)), u"Memory Optimization");
    EXPECT_FALSE(a->RawEnglish().empty());
    // A copy that filled the buffer could have been cut, so the size has to stay strictly below
    // the largest possible one.
    EXPECT_LT(a->RawEnglish().size(), CLangArchive::kRawEnglishUnits - 1);
}

}  // namespace
