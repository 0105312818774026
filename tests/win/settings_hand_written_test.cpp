// INI files written by hand or by other tools (UTF-8, UTF-16 without its
// mark, code-page text), files that are no INI at all, and the "-ini" path.
#include <gtest/gtest.h>

#include "framework/wstr_win.h"
#include "settings/ini_settings_win.h"
#include "settings_sandbox.h"

using namespace settings_test;

namespace {

std::wstring ReadStr(const wchar_t* section, const wchar_t* key) {
    wchar_t buf[CIniSettings::kMaxText] = {};
    CIniSettings::ReadString(section, key, buf, CIniSettings::kMaxText);
    return buf;
}

std::string Utf16Unmarked(const std::wstring& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

struct EncodingCase {
    const char* label;
    std::string bytes;
    const wchar_t* name;  // what "name" in [Mnemora] must read
    UINT needsCodePage;   // 0: any
};

const EncodingCase kEncodings[] = {
    {"utf8_with_mark", "\xEF\xBB\xBF[Program]\r\nlng=0\r\n[Mnemora]\r\nm_zoom=3\r\nname=Caf\xC3\xA9 \xE4\xB8\xAD\r\n",
     L"Caf\u00e9 \u4e2d", 0},
    {"utf8_without_mark", "[Program]\r\nlng=0\r\n[Mnemora]\r\nm_zoom=3\r\nname=Caf\xC3\xA9 \xE2\x82\xAC\r\n",
     L"Caf\u00e9 \u20ac", 0},
    {"cp1252", "[Program]\r\nlng=0\r\n[Mnemora]\r\nm_zoom=3\r\nname=Caf\xE9 \x80\r\n", L"Caf\u00e9 \u20ac", 1252},
    {"utf16_without_mark",
     Utf16Unmarked(L"[Program]\r\nlng=0\r\n[Mnemora]\r\nm_zoom=3\r\nname=Caf\u00e9 \u4e2d\u6587\r\n"),
     L"Caf\u00e9 \u4e2d\u6587", 0},
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.label; }

enum class Place { AppData, BesideExe };

struct IniSetup {
    Sandbox box;
    IniLocationInputs in;
    std::wstring ini;
    explicit IniSetup(Place place) {
        const std::wstring exeDir = box.Dir(L"Programs");
        in.ExePath = exeDir + L"\\Mnemora.exe";
        in.TempFolder = box.Dir(L"Temp");
        in.AppDataFolder = box.Root() + L"\\AppData";
        ini = place == Place::BesideExe ? exeDir + L"\\Mnemora.ini" : box.Dir(L"AppData\\Mnemora") + L"\\Mnemora.ini";
    }
};

class HandWrittenIni : public ::testing::TestWithParam<EncodingCase> {};

// Beside the exe the location probe writes into the file before anything
// else; in the application-data folder the encoding step meets it first.
TEST_P(HandWrittenIni, KeepsEverySettingInBothPlaces) {
    const EncodingCase& c = GetParam();
    if (c.needsCodePage && GetACP() != c.needsCodePage) GTEST_SKIP() << "ANSI code page is " << GetACP();
    for (Place place : {Place::AppData, Place::BesideExe}) {
        SCOPED_TRACE(place == Place::AppData ? "application data" : "beside the exe");
        IniSetup s(place);
        ASSERT_TRUE(WriteBytes(s.ini, c.bytes));
        CIniSettings::Init(s.in);
        ASSERT_TRUE(SamePath(CIniSettings::Path(), s.ini)) << Narrow(CIniSettings::Path());

        EXPECT_EQ(CIniSettings::ReadInt(L"Program", L"lng", 5), 0);
        EXPECT_EQ(CIniSettings::ReadInt(L"Mnemora", L"m_zoom", 0), 3);
        EXPECT_EQ(ReadStr(L"Mnemora", L"name"), c.name);

        auto bytes = ReadBytes(s.ini);
        ASSERT_TRUE(bytes.has_value());
        auto text = MarkedText(*bytes);
        ASSERT_TRUE(text.has_value()) << "no FF FE mark";
        EXPECT_EQ(text->find(L'\uFEFF'), std::wstring::npos) << "the UTF-8 mark survived as a character";
        // Converted once: a second start leaves the bytes as they are.
        CIniSettings::Init(s.in);
        EXPECT_EQ(ReadBytes(s.ini), bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Encodings, HandWrittenIni, ::testing::ValuesIn(kEncodings),
                         [](const auto& info) { return std::string(info.param.label); });

// A binary file named by "-ini" is no settings file: it stays byte for byte
// and the program keeps to its default location.
TEST(IniArgument, FileThatIsNoIniIsNeitherUsedNorRewritten) {
    IniSetup s(Place::AppData);
    const std::wstring foreign = s.box.Dir(L"Data") + L"\\picture.bin";
    std::string binary("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\x03\0", 20);
    for (int i = 0; i < 300; ++i) binary.push_back(static_cast<char>(i * 7));
    ASSERT_TRUE(WriteBytes(foreign, binary));
    s.in.IniArgument = foreign;
    CIniSettings::Init(s.in);
    EXPECT_TRUE(SamePath(CIniSettings::Path(), s.ini)) << Narrow(CIniSettings::Path());
    EXPECT_EQ(ReadBytes(foreign), binary);
    EXPECT_TRUE(MarkedText(ReadBytes(s.ini).value_or("")).has_value());
}

TEST(IniArgument, UnmarkedUtf16FileIsStillAnIni) {
    IniSetup s(Place::AppData);
    const std::wstring given = s.box.Dir(L"Data") + L"\\given.ini";
    ASSERT_TRUE(WriteBytes(given, Utf16Unmarked(L"[Mnemora]\r\nm_zoom=4\r\n")));
    s.in.IniArgument = given;
    CIniSettings::Init(s.in);
    EXPECT_TRUE(SamePath(CIniSettings::Path(), given)) << Narrow(CIniSettings::Path());
    EXPECT_EQ(CIniSettings::ReadInt(L"Mnemora", L"m_zoom", 0), 4);
}

// The profile functions put a relative file into the Windows folder; start-up
// makes the value absolute against the current folder instead.
TEST(IniArgument, RelativePathBecomesAbsoluteAgainstTheCurrentFolder) {
    Sandbox box;
    const std::wstring work = box.Dir(L"Work");
    wchar_t before[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, before);
    ASSERT_TRUE(SetCurrentDirectoryW(work.c_str()));
    const std::u16string relative = AbsoluteIniArgument(u"sub\\my.ini");
    const std::u16string dotted = AbsoluteIniArgument(u"..\\up.ini");
    const std::u16string absolute = AbsoluteIniArgument(u"c:\\x\\y.ini");
    const std::u16string tooShort = AbsoluteIniArgument(u"a.i");
    const std::u16string empty = AbsoluteIniArgument(u"");
    SetCurrentDirectoryW(before);

    EXPECT_TRUE(SamePath(Ws(relative), work + L"\\sub\\my.ini")) << Narrow(Ws(relative));
    EXPECT_TRUE(SamePath(Ws(dotted), box.Root() + L"\\up.ini")) << Narrow(Ws(dotted));
    EXPECT_EQ(absolute, u"c:\\x\\y.ini");
    // Values the location rules ignore stay ignored.
    EXPECT_EQ(tooShort, u"a.i");
    EXPECT_EQ(empty, u"");
}

}  // namespace

namespace {

// A path that starts with two backslashes (a network share, or the "\\?\"
// form of a long path) keeps them: the portable copy's file stays beside it.
TEST(IniLocationPrefix, LeadingDoubleBackslashIsKept) {
    Sandbox box;
    const std::wstring exeDir = box.Dir(L"Share\\Tools");
    IniLocationInputs in;
    in.ExePath = L"\\\\?\\" + exeDir + L"\\Mnemora_portable.exe";
    in.TempFolder = box.Dir(L"Temp");
    in.AppDataFolder = box.Root() + L"\\AppData";
    CIniSettings::Init(in);
    EXPECT_EQ(CIniSettings::Path().rfind(L"\\\\?\\", 0), 0u) << Narrow(CIniSettings::Path());
    EXPECT_TRUE(IsFile(exeDir + L"\\Mnemora.ini"));
    EXPECT_TRUE(CIniSettings::IsPortable());
    CIniSettings::WriteInt(L"Mnemora", L"m_zoom", 2);
    EXPECT_EQ(CIniSettings::ReadInt(L"Mnemora", L"m_zoom", 0), 2);
}

}  // namespace
