#include <gtest/gtest.h>

#include "settings/ini_settings_win.h"
#include "settings_sandbox.h"

using namespace settings_test;

namespace {

// Runs Init for a plain exe whose settings live in the sandbox's
// application-data folder; returns the path of that file.
struct AppDataSetup {
    Sandbox box;
    std::wstring folder = box.Dir(L"AppData\\Mnemora");
    std::wstring ini = folder + L"\\Mnemora.ini";
    IniLocationInputs in;
    AppDataSetup() {
        in.ExePath = box.Dir(L"Programs") + L"\\Mnemora.exe";
        in.TempFolder = box.Dir(L"Temp");
        in.AppDataFolder = box.Root() + L"\\AppData";
    }
};

std::wstring ReadStr(const wchar_t* section, const wchar_t* key) {
    wchar_t buf[CIniSettings::kMaxText] = {};
    CIniSettings::ReadString(section, key, buf, CIniSettings::kMaxText);
    return buf;
}

TEST(IniEncoding, AnsiFileIsConvertedOnceWithItsKeysIntact) {
    AppDataSetup s;
    // Non-ASCII letters of the ANSI code page, and enough lines that the text
    // runs well past 1024 bytes with such letters all over it.
    std::wstring wide = L"[Program]\r\nlng=0\r\n[Mnemora]\r\nm_zoom=3\r\nname=Caf\u00e9 \u00fc\u00df \u00c5\u00f1\r\n";
    for (int i = 0; i < 150; ++i)
        wide += L"k" + std::to_wstring(i) + L"=\u00e9\u00e8\u00ea\u00eb\u00e0\u00e2\u00e4\u00f6" + std::to_wstring(i) + L"\r\n";
    BOOL lossy = FALSE;
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0,
                                nullptr, &lossy);
    std::string ansi(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), static_cast<int>(wide.size()), ansi.data(), n,
                        nullptr, &lossy);
    if (lossy) GTEST_SKIP() << "the ANSI code page " << GetACP() << " lacks the test letters";
    ASSERT_GT(ansi.size(), 2048u);
    ASSERT_NE(static_cast<unsigned char>(ansi[0]), 0xFF);
    ASSERT_TRUE(WriteBytes(s.ini, ansi));

    CIniSettings::Init(s.in);
    ASSERT_TRUE(SamePath(CIniSettings::Path(), s.ini));

    auto first = ReadBytes(s.ini);
    ASSERT_TRUE(first.has_value());
    auto text = MarkedText(*first);
    ASSERT_TRUE(text.has_value()) << "no FF FE mark after the conversion";
    // Every original line survives, in order, and the only addition is the probe.
    std::wstring withoutProbe = *text;
    size_t probe = withoutProbe.find(L"TestIni=eeee\r\n");
    ASSERT_NE(probe, std::wstring::npos);
    withoutProbe.erase(probe, 14);
    EXPECT_EQ(withoutProbe, wide);

    EXPECT_EQ(CIniSettings::ReadInt(L"Program", L"lng", 5), 0);
    EXPECT_EQ(CIniSettings::ReadInt(L"Mnemora", L"m_zoom", 0), 3);
    EXPECT_EQ(ReadStr(L"Mnemora", L"name"), L"Caf\u00e9 \u00fc\u00df \u00c5\u00f1");
    EXPECT_EQ(ReadStr(L"Mnemora", L"k149"), L"\u00e9\u00e8\u00ea\u00eb\u00e0\u00e2\u00e4\u00f6149");

    // No temporary file is left behind.
    EXPECT_FALSE(IsFile(s.ini + L".new"));

    // A second start leaves the file exactly as it is.
    CIniSettings::Init(s.in);
    EXPECT_EQ(ReadBytes(s.ini), first);

    // From now on text outside the ANSI code page survives.
    CIniSettings::WriteString(L"Mnemora", L"wide", L"\u4e2d\u6587 \u0436");
    EXPECT_EQ(ReadStr(L"Mnemora", L"wide"), L"\u4e2d\u6587 \u0436");
}

TEST(IniEncoding, NewFileStartsWithTheMark) {
    AppDataSetup s;
    CIniSettings::Init(s.in);
    auto bytes = ReadBytes(s.ini);
    ASSERT_TRUE(bytes.has_value());
    auto text = MarkedText(*bytes);
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find(L"[Program]"), std::wstring::npos);
    EXPECT_NE(text->find(L"TestIni=eeee"), std::wstring::npos);
}

TEST(IniEncoding, MarkedFileIsKeptAsItIs) {
    AppDataSetup s;
    const std::string original = Utf16File(L"[Program]\r\nTestIni=eeee\r\n[Mnemora]\r\nm_zoom=4\r\n");
    ASSERT_TRUE(WriteBytes(s.ini, original));
    CIniSettings::Init(s.in);
    EXPECT_EQ(ReadBytes(s.ini), original);
    EXPECT_EQ(CIniSettings::ReadInt(L"Mnemora", L"m_zoom", 0), 4);
}

// A file the encoding test cannot open must not be rewritten: the settings
// would be lost.
TEST(IniEncoding, UnreadableFileIsLeftByteForByte) {
    struct Case {
        const char* label;
        DWORD share;  // sharing mode of the handle the test holds
    };
    const Case cases[] = {
        {"exclusive", 0},
        // An in-place rewrite could still open this one for writing.
        {"others may write but not read", FILE_SHARE_WRITE | FILE_SHARE_DELETE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AppDataSetup s;
        const std::string original = "[Mnemora]\r\nm_zoom=6\r\nname=Caf\xE9\r\n";
        ASSERT_TRUE(WriteBytes(s.ini, original));
        HANDLE held = CreateFileW(s.ini.c_str(), GENERIC_READ, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        CIniSettings::Init(s.in);
        EXPECT_TRUE(SamePath(CIniSettings::Path(), s.ini));
        CloseHandle(held);
        EXPECT_EQ(ReadBytes(s.ini), original);
        EXPECT_FALSE(IsFile(s.ini + L".new"));
    }
}

TEST(IniEncoding, FolderInPlaceOfTheFileIsLeftAlone) {
    AppDataSetup s;
    ASSERT_TRUE(CreateDirectoryW(s.ini.c_str(), nullptr));
    const std::wstring inner = s.ini + L"\\keep.txt";
    ASSERT_TRUE(WriteBytes(inner, "keep"));
    CIniSettings::Init(s.in);
    EXPECT_TRUE(SamePath(CIniSettings::Path(), s.ini));
    EXPECT_EQ(GetFileAttributesW(s.ini.c_str()) & FILE_ATTRIBUTE_DIRECTORY, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(ReadBytes(inner), std::string("keep"));
    // Reads fall back to their defaults.
    EXPECT_EQ(CIniSettings::ReadInt(L"Mnemora", L"m_zoom", 11), 11);
}

}  // namespace
