/*
 * Checks how UTF-8 language sources become the packed archive, first through the library functions
 * and then through the mklangarc program. The plain tests cover decoding, line ends, byte order
 * and the joining of files into one text, including the file and line named in an error. The
 * MkLangArc fixture gives each test its own folder: sources are written to src, the tool runs over
 * them, and its exit status, log and output file are examined. The packed result is decoded again
 * with CLzariDecoder, so the comparison is made on the text and not on compressed bytes.
 */
#include "lang/lang_source.h"
#include "lang/lzari.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(LangSource, Utf8ToUtf16AcceptsValidText)
{
    const struct {
        const char* utf8;
        std::u16string utf16;
    } cases[] = {
        {"", u""},
        {"1=Start\t", u"1=Start\t"},
        {"\xC3\xA4\xC3\x9F", u"\u00E4\u00DF"},                       // 2-byte forms
        {"\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4", u"\uD55C\uAD6D\uC5B4"},  // 3-byte forms
        {"\xEF\xBB\xBF", u"\uFEFF"},                                 // a BOM is a character here
        {"a\xF0\x9F\x98\x80z", u"a\U0001F600z"},                     // surrogate pair
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"\xC2\x80\xDF\xBF\xE0\xA0\x80", u"\u0080\u07FF\u0800"},     // boundaries of each length
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        // Starts with junk so that a decoder which appends, or leaves the output alone for empty
        // input, is noticed.
        std::u16string out = u"junk";
        ASSERT_TRUE(Utf8ToUtf16(c.utf8, out));
        EXPECT_EQ(out, c.utf16);
    }
}

// The reported offset is that of the sequence's first byte, not of the byte that breaks it: in E2
// 28 A1 the 28 at offset 1 is wrong, yet 0 is expected. A sequence cut off by the end of input is
// likewise reported at its lead byte, 3 for "abc\xE2\x82".
TEST(LangSource, Utf8ToUtf16RejectsMalformedSequences)
{
    const struct {
        std::string utf8;
        size_t badOffset;
    } cases[] = {
        {"ab\x80", 2},                 // stray continuation byte
        {"\xC0\xAF", 0},               // overlong '/'
        {"x\xE0\x80\xAF", 1},          // overlong 3-byte
        {"\xF0\x80\x80\xAF", 0},       // overlong 4-byte
        {"ok\xED\xA0\x80", 2},         // UTF-16 surrogate encoded
        {"\xF4\x90\x80\x80", 0},       // above U+10FFFF
        {"abc\xE2\x82", 3},            // truncated at the end
        {"\xE2\x28\xA1", 0},           // continuation replaced by ASCII
        {"\xF8\x88\x80\x80\x80", 0},   // 5-byte lead
        {"\xFF", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.badOffset);
        std::u16string out;
        size_t bad = 12345;
        EXPECT_FALSE(Utf8ToUtf16(c.utf8, out, &bad));
        EXPECT_EQ(bad, c.badOffset);
    }
}

// CR LF counts as one line end, a lone CR or LF as one each. So "\r\r\n\n" holds three ends and
// "\n\r" two. A missing final line end is not added at this stage; BuildLangText does that per
// file.
TEST(LangSource, LineEndsBecomeCrLf)
{
    const struct {
        std::u16string in, out;
    } cases[] = {
        {u"a\nb\n", u"a\r\nb\r\n"},
        {u"a\r\nb\r\n", u"a\r\nb\r\n"},
        {u"a\rb\r", u"a\r\nb\r\n"},
        {u"\r\r\n\n", u"\r\n\r\n\r\n"},
        {u"\n\r", u"\r\n\r\n"},
        {u"no end", u"no end"},
        {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormaliseLineEnds(c.in), c.out);
}

TEST(LangSource, Utf16LeBytesLowByteFirst)
{
    EXPECT_EQ(Utf16LeBytes(u"\uFEFFA\u20AC"), (std::vector<uint8_t>{0xFF, 0xFE, 0x41, 0x00, 0xAC, 0x20}));
}

// Files are joined in vector order with a single BOM in front. "20_ko.txt" lacks a final line end
// and gets one, otherwise the next file's "##" would be glued to "1=x" instead of starting a line.
// An empty file contributes nothing.
TEST(LangSource, BuildsArchiveTextInGivenOrder)
{
    const std::vector<LangSourceFile> files = {
        {"00_info.txt", "\xEF\xBB\xBF##\n19=Mnemora 1.06\n"},
        {"10_en.txt", "##=English\tEnglisch\r\n[INFO]\r\n1=Start \xE2\x80\x93 now\r\n"},
        {"20_ko.txt", "##=Korean\t\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4\n1=x"},  // no final line end
        {"empty.txt", ""},
        {"99_end.txt", "##\n\n"},
    };
    std::u16string text;
    std::string error;
    ASSERT_TRUE(BuildLangText(files, text, error)) << error;
    EXPECT_EQ(text, u"\uFEFF##\r\n19=Mnemora 1.06\r\n"
                    u"##=English\tEnglisch\r\n[INFO]\r\n1=Start \u2013 now\r\n"
                    u"##=Korean\t\uD55C\uAD6D\uC5B4\r\n1=x\r\n"
                    u"##\r\n\r\n");
    EXPECT_TRUE(error.empty());
}

// A "##" opens a section, so it is accepted just at the very start of a file. Even a blank line
// before it, or a third "#", makes the build fail.
TEST(LangSource, RejectsPairOutsideFileStart)
{
    const struct {
        const char* what;
        std::vector<LangSourceFile> files;
        std::string message;  // file:line prefix
    } cases[] = {
        {"inside a text", {{"a.txt", "##\n1=x\n2=C## is a language\n"}}, "a.txt:3:"},
        {"at a later line start", {{"a.txt", "##\n"}, {"b.txt", "##=English\tEnglisch\n1=a\n##\n"}}, "b.txt:3:"},
        {"three in a row", {{"a.txt", "###\n"}}, "a.txt:1:"},
        {"after a BOM-less blank line", {{"a.txt", "\n##\n"}}, "a.txt:2:"},
        {"lone CR counts as a line end", {{"a.txt", "##\r1=a\r2=##\r"}}, "a.txt:3:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::u16string text;
        std::string error;
        EXPECT_FALSE(BuildLangText(c.files, text, error));
        // Searching backwards from position 0 can match at the start alone, which makes this a
        // prefix test.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
        EXPECT_NE(error.find("\"##\""), std::string::npos) << error;
    }
}

TEST(LangSource, RejectsInvalidUtf8NamingFileAndLine)
{
    const std::vector<LangSourceFile> files = {
        {"good.txt", "##\n1=a\n"},
        {"bad.txt", "\xEF\xBB\xBF##=X\tY\n1=a\n2=\xC3(\n"},
    };
    std::u16string text;
    std::string error;
    EXPECT_FALSE(BuildLangText(files, text, error));
    // The offset counts from the start of bad.txt, its BOM included: 3 bytes of BOM, 7 for the
    // first line, 4 for the second and 2 for "2=" put the C3 at 16.
    EXPECT_EQ(error, "bad.txt:3: invalid UTF-8 at byte offset 16");
}

// --- the mklangarc tool, run on fixture folders

class MkLangArc : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name keep tests that run at the same time out of each other's
        // folders. A leftover folder of the same name is removed first.
        dir_ = fs::temp_directory_path() /
               ("mklangarc_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "src");
    }
    void TearDown() override { fs::remove_all(dir_); }

    void Write(const std::string& name, const std::string& bytes)
    {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the tool starts.
        std::ofstream(dir_ / "src" / name, std::ios::binary) << bytes;
    }
    int Run()
    {
        // The log and the output lie beside src, outside the folder being packed. The result is
        // the raw status of std::system, hence the tests compare it with zero and nothing more
        // specific.
        const std::string cmd = std::string(MNEMORA_BINARY_DIR) + "/tools/mklangarc '" + (dir_ / "src").string() +
                                "' '" + Out().string() + "' >'" + (dir_ / "log").string() + "' 2>&1";
        return std::system(cmd.c_str());
    }
    fs::path Out() const { return dir_ / "out.bin"; }
    std::string Read(const fs::path& p) const
    {
        std::ifstream f(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }

    fs::path dir_;
};

const std::string kStart = "\n<!- ------SDSGDGSDHREETETBCNMJUKR----------\n";
const std::string kEnd = "\n-------SDSGDGSDHREETETBCNMJUKR-------- -->\n";

TEST_F(MkLangArc, PacksSortedSourcesBetweenMarkers)
{
    // Written out of order; only *.txt count.
    Write("9_end.txt", "##\r\n\r\n");
    Write("1_en.txt", "##=English\tEnglisch\n1=Start optimization\n");
    Write("0_info.txt", "\xEF\xBB\xBF##\n19=Mnemora 1.06\n");
    Write("notes.md", "## not part of the archive\n");
    ASSERT_EQ(Run(), 0) << Read(dir_ / "log");

    const std::string file = Read(Out());
    ASSERT_EQ(kStart.size(), 45u);
    ASSERT_EQ(kEnd.size(), 44u);
    ASSERT_GT(file.size(), kStart.size() + 4 + 4096 + kEnd.size());
    EXPECT_EQ(file.substr(0, kStart.size()), kStart);
    EXPECT_EQ(file.substr(file.size() - kEnd.size()), kEnd);
    // Together with the next check this proves that each marker occurs exactly once; a second one
    // inside the block would make the place to cut ambiguous.
    EXPECT_EQ(file.find(kStart, 1), std::string::npos);
    EXPECT_EQ(file.find(kEnd), file.size() - kEnd.size());
    const std::string block = file.substr(kStart.size(), file.size() - kStart.size() - kEnd.size());
    EXPECT_EQ(block.substr(block.size() - 4096), std::string(4096, ' '));

    // The block with its filler, as the loader cuts it out.
    CLzariDecoder dec;
    std::vector<uint8_t> out(4096);
    // The expected text is 71 units or 142 bytes, well inside the 4096-byte buffer. DeclaredSize
    // equal to StoredCount shows that decoding ran to the end and that the filler added no output.
    dec.Decode(reinterpret_cast<const uint8_t*>(block.data()), block.size(), out.data(),
               static_cast<int32_t>(out.size()));
    out.resize(dec.StoredCount());
    EXPECT_EQ(dec.DeclaredSize(), out.size());
    EXPECT_EQ(out, Utf16LeBytes(u"\uFEFF##\r\n19=Mnemora 1.06\r\n##=English\tEnglisch\r\n1=Start optimization\r\n"
                                u"##\r\n\r\n"));
}

TEST_F(MkLangArc, FailsWithMessageAndNoOutput)
{
    const struct {
        const char* what;
        const char* name;
        const char* bytes;
        const char* message;
    } cases[] = {
        {"pair inside a text", "1_en.txt", "##=English\tEnglisch\n1=a\n2=b##c\n", "1_en.txt:3: \"##\""},
        {"invalid UTF-8", "1_en.txt", "##=English\tEnglisch\n1=\xE2\x82\n", "1_en.txt:2: invalid UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_ / "src");
        fs::create_directories(dir_ / "src");
        // Without this, an output left from an earlier round would hide whether the failing run
        // wrote one.
        fs::remove(Out());
        Write("0_info.txt", "##\n19=x\n");
        Write(c.name, c.bytes);
        EXPECT_NE(Run(), 0);
        EXPECT_FALSE(fs::exists(Out()));
        EXPECT_NE(Read(dir_ / "log").find(c.message), std::string::npos) << Read(dir_ / "log");
    }
    // An empty folder is an error too, not an empty archive.
    fs::remove_all(dir_ / "src");
    fs::create_directories(dir_ / "src");
    EXPECT_NE(Run(), 0);
    EXPECT_FALSE(fs::exists(Out()));
}

}  // namespace
