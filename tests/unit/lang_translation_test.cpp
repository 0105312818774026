// The translator's round trip without files: the export's name and exact
// bytes, the report of a loaded translation, and turning a file's bytes
// into text.
#include "lang/translation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "lang/lang_archive.h"
#include "lang/translation_decode.h"
#include "lang_shipped_text.h"

namespace {

std::unique_ptr<CLangArchive> Load(const std::u16string& text) {
    auto a = std::make_unique<CLangArchive>();
    EXPECT_TRUE(a->LoadText(text.data(), text.size()));
    return a;
}

// Parses a fresh archive on each call, so a test translation added by one test can't reach
// another.
std::unique_ptr<CLangArchive> Shipped() { return Load(ShippedText()); }

// English with twelve texts, so the report lists nine, the dots and the rest.
const std::u16string kSmall =
    u"\uFEFF##\r\n19=Prod 1.0 beta\r\n25=Req\\r\\nLangName=\r\n##\r\nL\r\n##\r\nL\r\n"
    u"##=German\tDeutsch\r\n1=Eins\r\n"
    u"##=English\tEnglisch\r\n[INFO]\r\n1=one\r\n2=two\r\n3=three\r\n4=four\r\n5=five\r\n6=six\r\n"
    u"7=seven\r\n8=eight\r\n9=nine\r\n10=ten\r\n11=eleven\r\n300=not counted\r\n12=\r\n13=thirteen\r\n"
    u"##\r\n";

// The code-page converter is replaced by a fixed answer. "<ansi>" in a result therefore shows that
// the bytes were taken neither for UTF-16 nor for UTF-8.
std::u16string Text(const std::vector<uint8_t>& bytes) {
    return DecodeTranslationBytes(bytes, [](const uint8_t*, size_t) { return std::u16string(u"<ansi>"); });
}

TEST(TranslationExport, FileNameCarriesTheProductVersion) {
    EXPECT_EQ(TranslationFileName(Shipped()->InfoText(kInfoProductVersion)), u"Mnemora_1.06_translate.txt");
    // Each space becomes its own underscore; runs are not merged.
    EXPECT_EQ(TranslationFileName(u"A b  c"), u"A_b__c_translate.txt");
}

TEST(TranslationExport, GoldenBytes) {
    auto a = Load(kSmall);
    // Text 19 supplies the subject line. Text 25 holds its line break as the four characters \r\n,
    // which the export turns into a real CR LF. The lone \n before [INFO] is intended: the raw
    // English section begins right after the CR of its header line, so it still carries the LF.
    const std::u16string expected =
        u"\r\nPlease don't forget! Write in e-mail subject: Strings for: Prod 1.0 beta and Language Name i.e. : "
        u"German / Deutsch \r\n\r\n"
        u"Req\r\nLangName=\r\n\r\n"
        u"##=English\tEnglisch\r\n\r\n\r\n"
        u"\n[INFO]\r\n1=one\r\n2=two\r\n3=three\r\n4=four\r\n5=five\r\n6=six\r\n"
        u"7=seven\r\n8=eight\r\n9=nine\r\n10=ten\r\n11=eleven\r\n300=not counted\r\n12=\r\n13=thirteen\r\n"
        u"\r\n\r\n";
    EXPECT_EQ(TranslationExportText(*a), expected);

    const std::vector<uint8_t> bytes = TranslationExportBytes(TranslationExportText(*a));
    const std::vector<uint8_t> head = {0xFF, 0xFE, 0x0D, 0x00, 0x0A, 0x00, 'P', 0x00, 'l', 0x00};
    ASSERT_EQ(bytes.size(), 2 + 2 * expected.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + head.size()), head);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<uint8_t>{0x0D, 0, 0x0A, 0}));
    // Non-ASCII texts go out as little-endian units; a zero ends the file.
    EXPECT_EQ(TranslationExportBytes(std::u16string(u"\u00E4\u4E2D\0tail", 7)),
              (std::vector<uint8_t>{0xFF, 0xFE, 0xE4, 0x00, 0x2D, 0x4E}));
}

TEST(TranslationExport, RawEnglishHoldsTheWholeShippedSection) {
    const std::u16string text = ShippedText();
    // The header stops at CR, so the section cut out here starts with LF, as RawEnglish delivers
    // it, and runs up to the next "##".
    const std::u16string header = u"##=English\tEnglisch\r";
    const size_t start = text.find(header);
    ASSERT_NE(start, std::u16string::npos);
    const size_t from = start + header.size();
    const std::u16string section = text.substr(from, text.find(u"##", from) - from);
    auto a = Shipped();
    EXPECT_LT(section.size(), CLangArchive::kRawEnglishUnits - 1) << "the English section outgrew its buffer";
    EXPECT_EQ(a->RawEnglish(), section);
}

TEST(TranslationReport, UnchangedExportIsComplete) {
    auto a = Shipped();
    // The full round trip: export text to bytes, bytes back to text, text loaded as a translation.
    // The introduction and header in the export must not disturb the parsing.
    a->AddTestTranslation(Text(TranslationExportBytes(TranslationExportText(*a))));
    const TranslationReport r = BuildTranslationReport(*a);
    EXPECT_EQ(r.percent, 100);
    EXPECT_EQ(r.missing, 0);
    EXPECT_EQ(r.text, u"100 %");
}

TEST(TranslationReport, TwoLineFileListsWhatIsMissing) {
    auto a = Load(kSmall);
    a->AddTestTranslation(u"2=zwei\r\n5=fünf\r\n");
    const TranslationReport r = BuildTranslationReport(*a);
    // Twelve non-empty English texts below 256, two of them translated.
    EXPECT_EQ(r.percent, 16);
    // Ids 1 to 11 and 13 count; 12 is empty and 300 lies above the range. Two of twelve is 16.67,
    // cut to 16. Of the ten missing, nine are listed with their text and the tenth, 13, follows
    // the dots as a bare id.
    EXPECT_EQ(r.missing, 10);
    EXPECT_EQ(r.text,
              u"16 %\n\nmiss:\n1=one\n3=three\n4=four\n6=six\n7=seven\n8=eight\n9=nine\n10=ten\n11=eleven\n"
              u"........\n13,");

    // The shipped archive: two of its texts give 1 %, 166 missing.
    auto s = Shipped();
    s->AddTestTranslation(u"7=x\r\n9=y\r\n");
    const TranslationReport shipped = BuildTranslationReport(*s);
    EXPECT_EQ(shipped.percent, 1);
    EXPECT_EQ(shipped.text.rfind(u"1 %\n\nmiss:\n0=", 0), 0u);
    const size_t dots = shipped.text.find(u"\n........\n");
    ASSERT_NE(dots, std::u16string::npos);
    // Three line feeds belong to the heading and eight separate the nine listed texts. The one
    // after the ninth is where dots points, so it isn't counted.
    EXPECT_EQ(std::count(shipped.text.begin(), shipped.text.begin() + dots, u'\n'), 3 + 8);
    EXPECT_EQ(static_cast<int>(std::count(shipped.text.begin() + dots, shipped.text.end(), u',')),
              shipped.missing - 9);
    // The bare ids wrap, twenty to a line, so the box stays on the screen.
    std::vector<std::u16string> lines;
    // The line of dots with its two line feeds is 10 units long, so the scan starts at the first
    // bare id. The last line has no line feed and ends at the end of the text.
    for (size_t at = dots + 10, next; at < shipped.text.size(); at = next + 1) {
        next = shipped.text.find(u'\n', at);
        if (next == std::u16string::npos) next = shipped.text.size();
        lines.push_back(shipped.text.substr(at, next - at));
    }
    // Rounds up: 166 missing leave 157 bare ids, and (157 + 19) / 20 gives 8 lines. Seven hold
    // twenty ids and the last 156 % 20 + 1 = 17; subtracting one first makes a full last line come
    // out as 20 instead of 0.
    ASSERT_EQ(lines.size(), static_cast<size_t>((shipped.missing - 9 + 19) / 20));
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), u','), i + 1 < lines.size() ? 20 : (shipped.missing - 9 - 1) % 20 + 1)
            << "line " << i;
}

TEST(TranslationReport, EmptyEnglishGivesZero) {
    // With no English section there are no texts to count against, so the percentage has a zero
    // total. The report must still come out, as "0 %" without a list.
    auto a = Load(u"\uFEFF##\r\n##\r\n##\r\n##=German\tDeutsch\r\n1=a\r\n##\r\n");
    a->AddTestTranslation(u"1=a\r\n");
    EXPECT_EQ(BuildTranslationReport(*a).text, u"0 %");
}

TEST(TranslationDecode, EncodingsByMarkAndContent) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::u16string text;
    } cases[] = {
        {"UTF-16LE", {0xFF, 0xFE, '1', 0, '=', 0, 0xE4, 0, 0x2D, 0x4E}, u"1=\u00E4\u4E2D"},
        {"UTF-16LE, odd last byte dropped", {0xFF, 0xFE, 'A', 0, 'B'}, u"A"},
        {"UTF-16LE, mark only", {0xFF, 0xFE}, u""},
        {"UTF-16BE", {0xFE, 0xFF, 0, 'A', 0x4E, 0x2D}, u"A\u4E2D"},
        {"UTF-8 with mark", {0xEF, 0xBB, 0xBF, '1', '=', 0xC3, 0xA4}, u"1=\u00E4"},
        {"UTF-8 with mark, malformed byte", {0xEF, 0xBB, 0xBF, 'a', 0xFC, 'b'}, u"a\uFFFDb"},
        {"UTF-8 without mark", {'1', '=', 0xE4, 0xB8, 0xAD, 0xF0, 0x9F, 0x98, 0x80}, u"1=\u4E2D\U0001F600"},
        {"plain ASCII", {'7', '=', 'x', '\r', '\n'}, u"7=x\r\n"},
        {"empty", {}, u""},
        {"CP1252 is not UTF-8", {'1', '=', 'G', 'r', 0xFC, 0xDF, 'e'}, u"<ansi>"},
        {"overlong form", {0xC0, 0x80}, u"<ansi>"},
        {"surrogate", {0xED, 0xA0, 0x80}, u"<ansi>"},
        {"above U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, u"<ansi>"},
        {"cut sequence", {'a', 0xE4, 0xB8}, u"<ansi>"},
    };
    // A mark settles the encoding and is dropped from the text, so a malformed byte after a UTF-8
    // mark becomes U+FFFD. Without a mark, one malformed sequence sends the whole file to the
    // code-page converter. Empty input doesn't reach it.
    for (const Case& c : cases) EXPECT_EQ(Text(c.bytes), c.text) << c.what;
}

TEST(TranslationDecode, AnsiGetsTheWholeFileInOneCall) {
    // A Shift-JIS double-byte character across byte 1024 must reach the
    // code-page conversion in one piece.
    std::vector<uint8_t> bytes(1023, 'a');
    // This lands at offset 1023 and the next byte at 1024. With no lead byte before it, 0x82 is
    // invalid UTF-8, which forces the code-page path.
    bytes.push_back(0x82);
    bytes.push_back(0xA0);
    bytes.push_back('\n');
    std::vector<std::vector<uint8_t>> calls;
    const std::u16string text = DecodeTranslationBytes(bytes, [&](const uint8_t* p, size_t n) {
        calls.emplace_back(p, p + n);
        return std::u16string(u"converted");
    });
    EXPECT_EQ(text, u"converted");
    // One call with all 1026 bytes; conversion in blocks would show up here as several.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], bytes);
}

}  // namespace
