/*
 * Tests the repeat setting from both ends: the combo box that shows and stores it, and the timer
 * that turns it into a due time. The combo tests work on a settings file in a sandbox and a real
 * but hidden combo box, and call the fill and change functions directly. The timer tests pass a
 * callback in place of starting a pass and look at the due time before, during and after it. The
 * setting and the due time are global to the process, so the fixtures put them back around each
 * test.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "engine/repeat_schedule.h"
#include "engine/repeat_schedule_win.h"
#include "lang/lang_archive.h"
#include "lang/lang_load_win.h"
#include "settings/ini_settings_win.h"
#include "settings/setting_win.h"
#include "settings_sandbox.h"

using namespace settings_test;

namespace {

class RepeatCombo : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A static local, so the archive is loaded once even if the suite is run repeatedly in one
        // process.
        static bool loaded = LoadLangArchive();
        ASSERT_TRUE(loaded);
    }
    void SetUp() override {
        Lang().SetCurrentIndex(CLangArchive::kEnglish);
        ini_ = box_.Root() + L"\\Mnemora.ini";
        // The file has a section but no stored repeat index, so the first fill has to fall back to
        // the default.
        ASSERT_TRUE(WriteBytes(ini_, Utf16File(L"[Program]\r\n")));
        CIniSettings::SetPath(ini_);
        Settings::m_test_lops.Set(1);
        // Created without WS_VISIBLE, so nothing appears on screen; the messages work all the
        // same.
        combo_ = CreateWindowExW(0, L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_POPUP, 0, 0, 200, 200, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(combo_, nullptr);
    }
    void TearDown() override {
        if (combo_) DestroyWindow(combo_);
        Settings::m_test_lops.Set(1);
    }
    std::wstring Entry(int i) {
        // CB_GETLBTEXT takes no buffer size, so the buffer must be larger than any entry. It
        // starts zeroed, so a bad index gives an empty string.
        wchar_t buf[256] = {};
        SendMessageW(combo_, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        return buf;
    }
    int Selection() { return static_cast<int>(SendMessageW(combo_, CB_GETCURSEL, 0, 0)); }

    Sandbox box_;
    std::wstring ini_;
    HWND combo_ = nullptr;
};

TEST_F(RepeatCombo, FreshFileShowsTheElevenEnglishEntriesAndSelectsOneHour) {
    FillRepeatCombo(combo_);
    ASSERT_EQ(SendMessageW(combo_, CB_GETCOUNT, 0, 0), kRepeatEntryCount);
    EXPECT_EQ(Entry(0), L"Repeat in 30 Minutes");
    EXPECT_EQ(Entry(1), L"Repeat in: 1 Hour");
    EXPECT_EQ(Entry(2), L"Repeat in: 2 Hours");
    EXPECT_EQ(Entry(10), L"Repeat in: 10 Hours");
    EXPECT_EQ(Selection(), 1);
    EXPECT_EQ(Settings::m_test_lops.Value(), 1);

    // Refilling (a change of language) does not duplicate the entries.
    FillRepeatCombo(combo_);
    EXPECT_EQ(SendMessageW(combo_, CB_GETCOUNT, 0, 0), kRepeatEntryCount);
}

TEST_F(RepeatCombo, StoredIndexIsSelectedAndOutOfRangeShowsNone) {
    struct Case {
        int stored;
        int selection;
    };
    // The index is written to the file and not set in memory, which proves that filling the combo
    // reads it again. A stored 12 selects nothing, yet the setting keeps 12.
    for (const Case& c : {Case{0, 0}, Case{7, 7}, Case{10, 10}, Case{12, CB_ERR}, Case{-2, CB_ERR}}) {
        CIniSettings::WriteInt(L"Mnemora", L"m_test_lops", c.stored);
        FillRepeatCombo(combo_);
        EXPECT_EQ(Selection(), c.selection) << c.stored;
        EXPECT_EQ(Settings::m_test_lops.Value(), c.stored);  // used unchanged for the interval
    }
}

TEST_F(RepeatCombo, SameSelectionWritesNothingAChangeIsWrittenAtOnce) {
    FillRepeatCombo(combo_);
    const auto before = ReadBytes(ini_);
    EXPECT_FALSE(OnRepeatComboChanged(combo_));
    EXPECT_EQ(ReadBytes(ini_), before);

    // CB_SETCURSEL sends no change notification to the parent, so the handler is called by hand
    // afterwards.
    SendMessageW(combo_, CB_SETCURSEL, 4, 0);
    EXPECT_TRUE(OnRepeatComboChanged(combo_));
    EXPECT_EQ(Settings::m_test_lops.Value(), 4);
    EXPECT_EQ(CIniSettings::ReadInt(L"Mnemora", L"m_test_lops", -1), 4);
    auto text = MarkedText(*ReadBytes(ini_));
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find(L"[Mnemora]\r\nm_test_lops=4\r\n"), std::wstring::npos) << Narrow(*text);
}

class RepeatTimer : public ::testing::Test {
protected:
    void SetUp() override { DueTime().Clear(); }
    void TearDown() override {
        DueTime().Clear();
        Settings::m_test_lops.Set(1);
    }
};

TEST_F(RepeatTimer, NoPassStartsBeforeTheFirstOne) {
    int starts = 0;
    // The callback counts its calls and accepts the start. With no due time set it must not be
    // reached for any index.
    for (int index : {0, 1, 10}) {
        Settings::m_test_lops.Set(index);
        EXPECT_FALSE(OnRepeatTimer([&] { return ++starts > 0; }));
    }
    EXPECT_EQ(starts, 0);
}

TEST_F(RepeatTimer, PassStartSchedulesFromNow) {
    struct Case {
        int index;
        int64_t interval;
    };
    // Index 0 is half an hour and index n is n hours, so 10 gives 36000 seconds. The negative
    // index falls back to 1800.
    for (const Case& c : {Case{0, 1800}, Case{1, 3600}, Case{10, 36000}, Case{-4, 1800}}) {
        Settings::m_test_lops.Set(c.index);
        // The clock may tick during the call, so the due time is checked against a range: not
        // before the first reading plus the interval, nor after the second one plus it.
        const int64_t before = time(nullptr);
        ScheduleNextPass();
        const int64_t after = time(nullptr);
        EXPECT_GE(DueTime().Get(), before + c.interval) << c.index;
        EXPECT_LE(DueTime().Get(), after + c.interval) << c.index;
        // Not due yet: the timer leaves it pending.
        int starts = 0;
        EXPECT_FALSE(OnRepeatTimer([&] { return ++starts > 0; }));
        EXPECT_EQ(starts, 0);
    }
}

TEST_F(RepeatTimer, DueTimeFiresOnceAndIsClearedBeforeTheStart) {
    // Schedule adds the interval of the given index to a start time. Index 1 adds 3600 seconds,
    // which cancels the subtraction and gives the present moment.
    DueTime().Schedule(static_cast<int64_t>(time(nullptr)) - 3600, 1);  // due right now
    int64_t seenInside = 0;
    int starts = 0;
    // The started pass sets its own due time; the timer must not wipe it.
    EXPECT_TRUE(OnRepeatTimer([&] {
        ++starts;
        seenInside = DueTime().Get();
        ScheduleNextPass();
        return true;
    }));
    EXPECT_EQ(starts, 1);
    // The due time must already be cleared while the callback runs. Clearing it afterwards would
    // erase the one the callback has just scheduled.
    EXPECT_EQ(seenInside, kNoDueTime);
    EXPECT_NE(DueTime().Get(), kNoDueTime);
    EXPECT_FALSE(OnRepeatTimer([&] { return ++starts > 0; }));
    EXPECT_EQ(starts, 1);
}

// The timer finds the due time while the last pass's thread is still
// winding down: the start is refused, and the due time stays armed until a
// later tick gets its pass going.
TEST_F(RepeatTimer, RefusedStartKeepsTheDueTime) {
    const int64_t due = static_cast<int64_t>(time(nullptr)) - 5;
    DueTime().Schedule(due - 3600, 1);
    int attempts = 0;
    // True although the start was refused: the result says that the time was due, not that a pass
    // began. The due time must then be back at exactly its old value.
    EXPECT_TRUE(OnRepeatTimer([&] {
        ++attempts;
        return false;  // refused
    }));
    EXPECT_EQ(DueTime().Get(), due);
    EXPECT_TRUE(OnRepeatTimer([&] {
        ++attempts;
        ScheduleNextPass();  // this time the pass starts and sets its own
        return true;
    }));
    EXPECT_EQ(attempts, 2);
    // With the setting at 1 the new due time is at least 3600 seconds from now, or due + 3605, so
    // the limit of 3000 holds with room to spare.
    EXPECT_GT(DueTime().Get(), due + 3000);
    EXPECT_FALSE(OnRepeatTimer([&] { return ++attempts > 0; }));
    EXPECT_EQ(attempts, 2);
}

}  // namespace
