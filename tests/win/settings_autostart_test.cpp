/*
 * Checks the autostart entry under the Run key and the cached administrator probes against the
 * real registry calls. The autostart tests plant or write a value, call the function under test,
 * then read the raw type and bytes back, so a wrong terminator or type shows up as well as wrong
 * text. The missing-key test does its writing in a private current-user hive and afterwards
 * confirms that nothing reached the outer one. The administrator tests share the global AppState
 * and must put its cache fields back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "framework/exe_path_win.h"
#include "framework/wstr_win.h"
#include "registry_sandbox.h"
#include "settings/admin_test_win.h"
#include "settings/autostart_win.h"
#include "settings/run_value.h"

using namespace registry_test;

namespace {

const wchar_t kTestName[] = L"Mnemora autostart test";

// The command text expected for the running executable; Ws and Us only convert between the string
// types on either side of RunValueData.
std::wstring OurData() { return Ws(RunValueData(Us(ExePath()))); }

// Dumps at most 48 bytes for failure messages but gives the full size, so a 2000-byte value ends
// in "... (2000 bytes)".
std::string Hex(const std::vector<uint8_t>& b) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < b.size() && i < 48; ++i) {
        out += digits[b[i] >> 4];
        out += digits[b[i] & 15];
    }
    return out + (b.size() > 48 ? "..." : "") + " (" + std::to_string(b.size()) + " bytes)";
}

TEST(AutostartRegistry, RefreshReportsAnyExistingValueAndRewritesWhatDoesNotStartThisCopy) {
    const std::vector<uint8_t> ours = Utf16Bytes(OurData());
    // Leaves out the terminator and adds a single byte, so the size is not a whole number of
    // UTF-16 units although the text begins like ours.
    std::vector<uint8_t> oddLength = Utf16Bytes(OurData(), false);
    oddLength.push_back('x');
    struct Case {
        const char* name;
        bool present;
        DWORD type;
        std::vector<uint8_t> bytes;
        // Whether a refresh must replace the value. Only the bytes decide: our text stored as
        // REG_EXPAND_SZ counts as current and keeps its type.
        bool rewritten;
    } cases[] = {
        {"absent", false, 0, {}, false},
        {"same", true, REG_SZ, ours, false},
        {"other path", true, REG_SZ, Utf16Bytes(L"\"C:\\Elsewhere\\Mnemora.exe\" -bg"), true},
        {"other type, same text", true, REG_EXPAND_SZ, ours, false},
        {"other type, other bytes", true, REG_BINARY, {1, 2, 3, 4}, true},
        {"exactly 1024 bytes without terminator", true, REG_SZ, Utf16Bytes(std::wstring(512, L'a'), false), true},
        {"2000 bytes", true, REG_SZ, Utf16Bytes(std::wstring(999, L'b')), true},
        {"odd length", true, REG_SZ, oddLength, true},
    };
    for (const Case& c : cases) {
        TestRunValue value(kTestName);
        if (c.present) ASSERT_TRUE(value.Write(c.type, c.bytes)) << c.name;
        EXPECT_EQ(AutostartRefresh(kTestName, false), c.present) << c.name;
        const RawValue after = value.Read();
        EXPECT_EQ(after.exists, c.present) << c.name;
        // An absent value must stay absent, so there is no type or content to compare.
        if (!c.present) continue;
        if (c.rewritten) {
            EXPECT_EQ(after.type, static_cast<DWORD>(REG_SZ)) << c.name;
            EXPECT_EQ(after.bytes, ours) << c.name << ": " << Hex(after.bytes);
        } else {
            EXPECT_EQ(after.type, c.type) << c.name;
            EXPECT_EQ(after.bytes, c.bytes) << c.name << ": " << Hex(after.bytes);
        }
    }
}

TEST(AutostartRegistry, EnableWritesTheQuotedPathAndDisableRemovesIt) {
    TestRunValue value(kTestName);
    EXPECT_FALSE(AutostartExists(kTestName, false));
    EXPECT_FALSE(AutostartDisable(kTestName, false)) << "nothing to delete";
    ASSERT_TRUE(AutostartEnable(kTestName, false));
    const RawValue written = value.Read();
    ASSERT_TRUE(written.exists);
    EXPECT_EQ(written.type, static_cast<DWORD>(REG_SZ));
    // The command is spelled out here instead of taken from OurData(), so a mistake in
    // RunValueData cannot cancel itself out.
    EXPECT_EQ(written.bytes, Utf16Bytes(L"\"" + ExePath() + L"\" -bg")) << Hex(written.bytes);
    EXPECT_TRUE(AutostartExists(kTestName, false));
    EXPECT_TRUE(AutostartDisable(kTestName, false));
    EXPECT_FALSE(value.Read().exists);
    EXPECT_FALSE(AutostartExists(kTestName, false));
}

TEST(AutostartRegistry, AMissingRunKeyIsCreatedOnEnable) {
    // Declared outside the block because its last read must happen after the private hive is gone.
    TestRunValue real(kTestName);
    {
        PrivateCurrentUser hive;
        ASSERT_TRUE(hive.Active());
        HKEY run = nullptr;
        ASSERT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, &run), ERROR_SUCCESS) << "no Run key here";
        EXPECT_FALSE(AutostartRefresh(kTestName, false));
        EXPECT_FALSE(AutostartDisable(kTestName, false));
        ASSERT_TRUE(AutostartWrite(kTestName, L"\"C:\\x\" -bg", false));
        EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, kRunKey, kTestName).bytes, Utf16Bytes(L"\"C:\\x\" -bg"));
        // The planted path is not this executable's, so the refresh reports the value as present
        // and also replaces it.
        EXPECT_TRUE(AutostartRefresh(kTestName, false));
        EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, kRunKey, kTestName).bytes, Utf16Bytes(OurData()));
    }
    EXPECT_FALSE(real.Read().exists) << "written outside the private hive";
}

// Wine's processes have administrator rights, so both tests pass and must
// leave their traces nowhere.
TEST(AdministratorTests, BothProbesAnswerYesHereAndLeaveNothingBehind) {
    EXPECT_TRUE(ProbeAdminHklm());
    EXPECT_FALSE(ReadRaw(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                         L"_________ADMIN_TEST_Tallowmere")
                     .exists);
    EXPECT_TRUE(ProbeAdminHkcr());
    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"MC-Admin-Test", 0, KEY_READ, &key), ERROR_SUCCESS);
    if (key) RegCloseKey(key);
}

TEST(AdministratorTests, AnswersAreAskedOnceAndKept) {
    AppState& app = App();
    // Other tests in the process see the same AppState, so both answers are saved here and
    // restored at the end.
    const int saved[] = {app.IsAdminCache, app.IsAdminHkcrCache};
    // -1 stands for "not asked yet" and forces a probe, which then stores 1 for yes.
    app.IsAdminCache = -1;
    app.IsAdminHkcrCache = -1;
    EXPECT_EQ(IsAdminHklm(), ProbeAdminHklm());
    EXPECT_EQ(app.IsAdminCache, 1);
    EXPECT_TRUE(IsAdminHkcr());
    EXPECT_EQ(app.IsAdminHkcrCache, 1);
    // A kept answer is not asked again.
    app.IsAdminCache = 0;
    // Zero contradicts what the probes answer here, so a false result below can only come from the
    // cache.
    app.IsAdminHkcrCache = 0;
    EXPECT_FALSE(IsAdminHklm());
    EXPECT_FALSE(IsAdminHkcr());
    app.IsAdminCache = saved[0];
    app.IsAdminHkcrCache = saved[1];
}

}  // namespace
