/*
 * Checks the language archive embedded in the test program itself: its texts after loading, the
 * pointers handed out across a second load, and how often its markers occur in the exe. The
 * LangLoad tests share the process-wide archive, so the fixture saves the language index and
 * restores it after each test. The marker test reads the exe as raw bytes instead and counts
 * matches.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/lang_archive.h"
#include "lang/lang_load_win.h"

namespace {

std::u16string Str(const char16_t* s) { return s ? std::u16string(s) : std::u16string(u"<null>"); }

std::string OwnExeBytes() {
    wchar_t path[MAX_PATH];
    DWORD len = GetModuleFileNameW(nullptr, path, MAX_PATH);
    EXPECT_TRUE(len > 0 && len < MAX_PATH);
    HANDLE f = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(f, INVALID_HANDLE_VALUE);
    std::string bytes;
    if (f == INVALID_HANDLE_VALUE) return bytes;
    LARGE_INTEGER size{};
    GetFileSizeEx(f, &size);
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr));
    EXPECT_EQ(got, bytes.size());
    CloseHandle(f);
    return bytes;
}

size_t Occurrences(const std::string& hay, const std::string& needle) {
    size_t n = 0;
    // Steps on by one character, so overlapping matches count too: aa occurs twice in aaa.
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}

class LangLoad : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = LangIndex();
        ASSERT_TRUE(LoadLangArchive());
    }
    void TearDown() override { SetLangIndex(saved_); }
    int saved_ = 1;
};

TEST_F(LangLoad, EmbeddedArchiveGivesEnglishAndGermanTexts) {
    ASSERT_EQ(Lang().LanguageCount(), 10);
    SetLangIndex(CLangArchive::kEnglish);
    EXPECT_EQ(Str(LangText(7)), u"E&xit");
    EXPECT_EQ(Str(LangText(40)), u"Memory Optimization");
    EXPECT_EQ(Str(LangNativeName()), u"Englisch");
    SetLangIndex(CLangArchive::kGerman);
    EXPECT_EQ(Str(LangText(7)), u"&Beenden");
    EXPECT_EQ(Str(LangText(40)), u"Speicheroptimierung");
    EXPECT_EQ(Str(LangNativeName()), u"Deutsch");
    EXPECT_EQ(Str(AppInfoText(19)), u"Mnemora 1.06");
    EXPECT_EQ(Str(AppInfoText(22)), u"");
}

TEST_F(LangLoad, SecondLoadKeepsHandedOutTexts) {
    SetLangIndex(CLangArchive::kEnglish);
    const char16_t* before = LangText(7);
    ASSERT_TRUE(LoadLangArchive());
    // Pointers are compared, not texts: callers may hold one from before, so a second load must
    // not replace the storage.
    EXPECT_EQ(LangText(7), before);
    EXPECT_EQ(Str(before), u"E&xit");
}

TEST(LangLoadImage, ExeHoldsEachMarkerOnce) {
    const std::string exe = OwnExeBytes();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(Occurrences(exe, CLangArchive::StartMarker()), 1u);
    EXPECT_EQ(Occurrences(exe, CLangArchive::EndMarker()), 1u);
    // No long piece of the marker text sits in the code or constants either.
    const std::string core = CLangArchive::StartMarker().substr(11, 23);
    // The same 23 characters lie at offset 11 of one marker and 8 of the other, so one copy of
    // each marker accounts for exactly 2 matches below.
    ASSERT_EQ(CLangArchive::EndMarker().find(core), 8u);
    EXPECT_EQ(Occurrences(exe, core), 2u);
}

}  // namespace
