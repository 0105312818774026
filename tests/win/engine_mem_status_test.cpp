/*
 * Checks the engine's number formatting and memory figures against what Windows itself reports.
 * The formatting tests pass digit strings for fixed locales, or fetch the user's separator so that
 * they hold under any regional setting. The memory tests query the engine and GlobalMemoryStatusEx
 * one after the other. Totals are therefore compared exactly or within a small margin, while
 * available memory, which moves between the two calls, gets only bounds or a wider margin.
 */
#include <windows.h>

#include <psapi.h>

#include <gtest/gtest.h>

#include "engine/mem_status_win.h"
#include "engine_win_test_util.h"

using namespace engine_test;

namespace {
constexpr LCID kEnglishUS = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);
constexpr LCID kGerman = MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT);
constexpr LCID kHindi = MAKELCID(MAKELANGID(LANG_HINDI, SUBLANG_HINDI_INDIA), SORT_DEFAULT);

std::string Fmt(LCID lcid, const char16_t* digits, bool grouped) {
    return A(FormatNumberForLocale(lcid, digits, 0, grouped));
}
}  // namespace

TEST(EngineFormatNumber, EnglishUS) {
    EXPECT_EQ(Fmt(kEnglishUS, u"0", true), "0");
    EXPECT_EQ(Fmt(kEnglishUS, u"1234567", true), "1,234,567");
    EXPECT_EQ(Fmt(kEnglishUS, u"1234567", false), "1234567");
    // The largest 64-bit value, 20 digits long, shows that the full range is grouped without loss.
    EXPECT_EQ(Fmt(kEnglishUS, u"18446744073709551615", true), "18,446,744,073,709,551,615");
    EXPECT_EQ(Fmt(kGerman, u"1234567", true), "1.234.567");
}

// A locale that groups "3;2;0" (lakh style) is still grouped by threes,
// because only the leading number of the grouping string is taken.
TEST(EngineFormatNumber, GroupingStringIsTakenByItsLeadingNumber) {
    wchar_t grouping[19] = {};
    ASSERT_GT(GetLocaleInfoW(kHindi, LOCALE_SGROUPING, grouping, 19), 0);
    // The test means something only while Windows groups this locale as 3;2;0, so that is checked
    // first.
    ASSERT_STREQ(grouping, L"3;2;0");
    wchar_t native[64] = {};
    ASSERT_GT(GetNumberFormatW(kHindi, 0, L"1234567", nullptr, native, 64), 0);
    wchar_t sep[19] = {};
    GetLocaleInfoW(kHindi, LOCALE_STHOUSAND, sep, 19);
    const std::string s = A(U(sep));
    // Only the start is compared, as the native form may add decimals. The separator can take
    // several bytes, hence its size in the length: two digits, separator, one digit, where
    // grouping by threes would start with a single digit.
    EXPECT_EQ(A(U(native)).substr(0, 3 + s.size()), "12" + s + "3");  // the locale's own form differs
    EXPECT_EQ(Fmt(kHindi, u"1234567", true), "1" + s + "234" + s + "567");
}

TEST(EngineFormatNumber, UserLocale) {
    EXPECT_EQ(A(FormatUInt64(0)), "0");
    EXPECT_EQ(A(FormatUInt64(1234567, 0, false)), "1234567");
    // Grouped: the user's separator between groups of three.
    wchar_t sep[19] = {};
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, sep, 19);
    const std::string s = A(U(sep));
    EXPECT_EQ(A(FormatUInt64(1234567)), "1" + s + "234" + s + "567");
}

TEST(EngineFormatNumber, NotADigitStringComesBackUnchanged) {
    EXPECT_EQ(A(FormatNumberLocale(u"12x4", 0, true)), "12x4");
}

TEST(EngineMemStatus, PerformanceInformationMatchesTheMemoryStatus) {
    ResolvePerformanceInfo();
    MemStatus s;
    QueryMemStatus(s);
    MEMORYSTATUSEX ms{};
    // GlobalMemoryStatusEx fails unless the structure's size is filled in beforehand.
    ms.dwLength = sizeof ms;
    ASSERT_TRUE(GlobalMemoryStatusEx(&ms));
    EXPECT_EQ(s.cb, sizeof(PERFORMANCE_INFORMATION));
    ASSERT_GT(s.PageSize, 0u);
    ASSERT_GT(s.PhysicalTotal, 0u);
    EXPECT_LE(s.PhysicalAvailable, s.PhysicalTotal);
    // Same machine, same total, within 1 %.
    const double kb = static_cast<double>(PagesToKB(s.PhysicalTotal, s.PageSize));
    // Both sides are in KB. With 16,777,216 KB of memory the margin is about 167,772 KB.
    EXPECT_NEAR(kb, static_cast<double>(ms.ullTotalPhys / 1024), static_cast<double>(ms.ullTotalPhys / 1024) / 100);
    EXPECT_GT(s.ProcessCount, 0u);
    EXPECT_GT(s.ThreadCount, 0u);
    EXPECT_GT(s.CommitLimit, 0u);
    int load = PhysicalLoadPerMille(s);
    EXPECT_GE(load, 0);
    EXPECT_LE(load, 1000);
}

// Where the performance-information call is missing.
TEST(EngineMemStatus, FallbackFillsWhatTheMemoryStatusHas) {
    MemStatus s;
    // The 77s are there to be overwritten: the zeros expected below then prove that the fallback
    // clears these fields rather than leaving old values.
    s.KernelTotal = 77;
    s.HandleCount = 77;
    QueryMemStatusFromGlobalStatus(s);
    MEMORYSTATUSEX ms{};
    ms.dwLength = sizeof ms;
    ASSERT_TRUE(GlobalMemoryStatusEx(&ms));
    SYSTEM_INFO si{};
    GetSystemInfo(&si);
    EXPECT_EQ(s.PageSize, si.dwPageSize);
    EXPECT_EQ(s.PhysicalTotal, ms.ullTotalPhys / si.dwPageSize);
    EXPECT_EQ(s.CommitLimit, ms.ullTotalPageFile / si.dwPageSize);
    // Available memory changes between the two readings, so they may differ by a twentieth of the
    // total: 209,715 pages out of 4,194,304.
    EXPECT_NEAR(static_cast<double>(s.PhysicalAvailable), static_cast<double>(ms.ullAvailPhys / si.dwPageSize),
                static_cast<double>(s.PhysicalTotal) / 20);
    EXPECT_EQ(s.KernelTotal, 0u);
    EXPECT_EQ(s.HandleCount, 0u);
    EXPECT_EQ(s.SystemCache, 0u);
}

TEST(EngineMemStatus, PhysMemSnapshotOfThisMachine) {
    MEMORYSTATUSEX ms{};
    ms.dwLength = sizeof ms;
    ASSERT_TRUE(GlobalMemoryStatusEx(&ms));
    PhysMemSnapshot s;
    QueryPhysMem(s);
    // The shift rounds down, and the match is exact, so the snapshot must round down too:
    // 17,100,000,000 bytes are 16307 MB, not 16308.
    EXPECT_EQ(s.TotalMB, static_cast<uint32_t>(ms.ullTotalPhys >> 20));
    EXPECT_LE(s.AvailMB, s.TotalMB);
    EXPECT_LE(s.UtilizationPercent, 100u);
}
