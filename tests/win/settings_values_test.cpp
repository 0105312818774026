/*
 * Checks how CIniSettings reads and writes numbers and text, and how CSetting loads and stores a
 * single value on top of it. Before each fixture test, SetUp writes a small UTF-16 INI file into a
 * new Sandbox and points CIniSettings at it with SetPath, which has to happen before the first
 * read or write. The tests then read the prepared keys, or write new ones and read them back.
 */
#include <gtest/gtest.h>

#include <climits>

#include "settings/ini_settings_win.h"
#include "settings/setting_win.h"
#include "settings_sandbox.h"

using namespace settings_test;

namespace {

class IniValues : public ::testing::Test {
protected:
    void SetUp() override {
        ini_ = box_.Root() + L"\\Mnemora.ini";
        ASSERT_TRUE(WriteBytes(ini_, Utf16File(L"[Mnemora]\r\n"
                                                L"empty=\r\n"
                                                L"mixed=12abc\r\n"
                                                L"alpha=abc\r\n"
                                                L"neg= -7\r\n"
                                                L"plus=+15x\r\n"
                                                L"huge=99999999999\r\n"
                                                L"m_test_lops=3\r\n")));
        CIniSettings::SetPath(ini_);
    }
    // ReadString takes the default in the same buffer that receives the result, so def is copied
    // in first and must fit. A result without its terminator would run on into the # fill and fail
    // the comparison.
    std::wstring Read(const wchar_t* key, const wchar_t* def, int capacity = CIniSettings::kMaxText) {
        std::wstring buf(static_cast<size_t>(capacity) + 8, L'#');
        wcscpy(buf.data(), def);
        CIniSettings::ReadString(L"Mnemora", key, buf.data(), capacity);
        return buf.c_str();
    }
    // GoogleTest builds a new fixture object for each test, so no test sees keys written by
    // another.
    Sandbox box_;
    std::wstring ini_;
};

TEST_F(IniValues, ReadIntParsesTheLeadingNumber) {
    struct Case {
        const wchar_t* key;
        int value;
    };
    // A missing or empty value gives the default 99, but text without a leading number gives 0.
    // The value of huge does not fit an int and stops at INT_MAX instead of wrapping.
    const Case cases[] = {
        {L"missing", 99}, {L"empty", 99}, {L"mixed", 12}, {L"alpha", 0},
        {L"neg", -7},     {L"plus", 15},  {L"huge", INT_MAX},
    };
    for (const Case& c : cases) EXPECT_EQ(CIniSettings::ReadInt(L"Mnemora", c.key, 99), c.value) << Narrow(c.key);
}

TEST_F(IniValues, WriteIntRoundTripsAsDecimalText) {
    for (int v : {INT_MIN, -1, 0, 42, INT_MAX}) {
        CIniSettings::WriteInt(L"Mnemora", L"n", v);
        EXPECT_EQ(CIniSettings::ReadInt(L"Mnemora", L"n", 5), v);
        EXPECT_EQ(Read(L"n", L""), std::to_wstring(v));
    }
    CIniSettings::WriteProgramInt(L"Toop", 1);
    EXPECT_EQ(CIniSettings::ReadProgramInt(L"Toop", 0), 1);
    EXPECT_EQ(CIniSettings::ReadInt(L"Mnemora", L"Toop", -3), -3);  // sections are apart
}

TEST_F(IniValues, ReadStringKeepsTheDefaultAndTruncates) {
    EXPECT_EQ(Read(L"missing", L"fallback"), L"fallback");
    EXPECT_EQ(Read(L"mixed", L"fallback"), L"12abc");
    CIniSettings::WriteString(L"Mnemora", L"long", L"abcdefgh");
    // The capacity counts the terminator, so 5 leaves room for 4 characters.
    EXPECT_EQ(Read(L"long", L"", 5), L"abcd");
    // Whatever the buffer, a read returns at most 1023 characters.
    const std::wstring big(2000, L'x');
    CIniSettings::WriteString(L"Mnemora", L"big", big.c_str());
    EXPECT_EQ(Read(L"big", L"", 4000), big.substr(0, 1023));

    CIniSettings::WriteProgramString(L"install_dir", L"C:\\Tools\\Mnemora");
    wchar_t dir[64] = L"";
    CIniSettings::ReadProgramString(L"install_dir", dir, 64);
    EXPECT_STREQ(dir, L"C:\\Tools\\Mnemora");
}

TEST_F(IniValues, SettingLoadsAndStoresOnlyAChange) {
    CSetting lops(L"m_test_lops", 1);
    CSetting zoom(L"m_zoom", 0);
    lops.Load();
    zoom.Load();
    EXPECT_EQ(lops.Value(), 3);
    EXPECT_EQ(zoom.Value(), 0);  // absent: the default stays

    const auto before = ReadBytes(ini_);
    // The file already holds 3, so nothing is stored, and the byte comparison would show any
    // change to the file.
    EXPECT_FALSE(lops.StoreSelection(3));
    EXPECT_EQ(ReadBytes(ini_), before);

    EXPECT_TRUE(lops.StoreSelection(5));
    EXPECT_EQ(lops.Value(), 5);
    // Reads the file again, since Value() alone would not show that the 5 was written.
    EXPECT_EQ(CIniSettings::ReadInt(L"Mnemora", L"m_test_lops", 0), 5);
}

TEST(Setting, KeyIsCutAt63Characters) {
    const std::wstring longKey(80, L'k');
    CSetting s(longKey.c_str(), 0);
    EXPECT_EQ(std::wstring(s.Key()), longKey.substr(0, CSetting::kMaxKey));
}

}  // namespace
