/*
 * Checks the rules that decide what the main window shows: captions by control id, the controls of
 * a tab page, the modules box, and the look of a run state. The functions are called with plain
 * values, so no window is needed. Captions are tested with the shipped English texts and again
 * with LongTexts, whose entries begin with their own id and so reveal which text a control picked.
 */
#include <gtest/gtest.h>

#include <map>

#include "mainwnd/main_page.h"
#include "mainwnd/main_texts.h"
#include "mainwnd/run_state.h"
#include "mainwnd_test_util.h"

namespace {

using mainwnd_test::English;

// Turns the list into a map so that the order of captions does not matter; a repeated id fails the
// test at the insert, since emplace keeps the first entry.
std::map<int, std::u16string> ById(const std::vector<ControlCaption>& captions) {
    std::map<int, std::u16string> out;
    for (const ControlCaption& c : captions) EXPECT_TRUE(out.emplace(c.id, c.text).second) << "id twice: " << c.id;
    return out;
}

TEST(MainTexts, MemoryViewCaptionsInEnglish) {
    const std::map<int, std::u16string> expected = {
        {1206, u"Total"},   {1216, u"Available"}, {1215, u"System Cache"}, {1205, u"Total"},
        {1208, u"Limit"},   {1209, u"Peak"},      {1207, u"Total"},        {1210, u"Paged"},
        {1211, u"Non Paged"}, {1213, u"Handles"}, {1212, u"Threads"},      {1214, u"Processes"},
        {1217, u"System"},
        // Text 42 ends in a space, so the first box holds two.
        {1220, u"Physical Memory  (KB)"}, {1218, u"Commit Charge (KB)"}, {1219, u"Kernel Memory (KB)"},
    };
    EXPECT_EQ(ById(MemoryViewCaptions(English)), expected);
}

TEST(MainTexts, LabelShorteningAtThirteenCharacters) {
    struct Case {
        const char16_t* in;
        const char16_t* out;
    };
    // The limit is on the input: 13 characters stay whole, while 14 become the first 10 plus the
    // four of " ...", again 14 wide.
    const Case cases[] = {
        {u"", u""},
        {u"Total", u"Total"},
        {u"1234567890123", u"1234567890123"},         // 13: whole
        {u"12345678901234", u"1234567890 ..."},       // 14: 10 and " ..."
        {u"Speicher verfuegbar", u"Speicher v ..."},  // longer: still 14 shown
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(ShortenViewLabel(cases[i].in), cases[i].out) << "case " << i;
}

TEST(MainTexts, LongTranslationsShortenLabelsButNeverTheKilobyteBoxes) {
    const auto captions = ById(MemoryViewCaptions(mainwnd_test::LongTexts));
    for (int label : {1205, 1206, 1207, 1208, 1209, 1210, 1211, 1212, 1213, 1214, 1215, 1216, 1217}) {
        ASSERT_TRUE(captions.count(label)) << label;
        // LongTexts gives 30 characters, so each label is cut to 10 and the 4 of the ending.
        EXPECT_EQ(captions.at(label).size(), 14u) << label;
        EXPECT_EQ(captions.at(label).substr(10), u" ...") << label;
    }
    // 30 characters, a space, then text 45 (30 characters).
    EXPECT_EQ(captions.at(1220), std::u16string(mainwnd_test::LongTexts(42)) + u" " + mainwnd_test::LongTexts(45));
    EXPECT_EQ(captions.at(1218).substr(0, 3), u"43:");
    EXPECT_EQ(captions.at(1219).substr(0, 3), u"44:");
    // Text 44, a space and text 45: 30 + 1 + 30, uncut.
    EXPECT_EQ(captions.at(1219).size(), 61u);
    // The labels picked their own texts.
    EXPECT_EQ(captions.at(1216).substr(0, 3), u"39:");
    EXPECT_EQ(captions.at(1211).substr(0, 3), u"34:");
}

TEST(MainTexts, TabCaptions) {
    EXPECT_EQ(TabCaption(0, English), u"Memory Optimization");
    EXPECT_EQ(TabCaption(1, English), u"Memory Info");
}

TEST(MainPage, ControlsOfEachPage) {
    EXPECT_EQ(ControlsOfPage(0), (PageControls{true, true, true, false}));
    EXPECT_EQ(ControlsOfPage(1), (PageControls{false, false, false, true}));
    // An index the tab control does not have hides everything.
    EXPECT_EQ(ControlsOfPage(-1), (PageControls{false, false, false, false}));
    EXPECT_EQ(ControlsOfPage(2), (PageControls{false, false, false, false}));
}

TEST(MainPage, ModulesBoxCoversComboTopToProgressBottom) {
    // Dialog-unit rectangles of the template at 1.5 x 1.625 pixels per unit.
    const Rect progress{24, 179, 600, 201};
    const Rect combo{423, 148, 600, 197};
    // Left and bottom come from the progress bar, the top from the combo box; both end at 600 on
    // the right.
    EXPECT_EQ(ModulesBoxRect(progress, combo), (Rect{24, 148, 600, 201}));
}

TEST(RunStates, FromWorkerFlags) {
    struct Case {
        bool running, paused, cancel;
        RunState state;
    };
    const Case cases[] = {
        {false, false, false, RunState::Idle},
        // Flags left over after the run ended do not make it a run.
        {false, true, true, RunState::Idle},
        {true, false, false, RunState::Running},
        {true, true, false, RunState::Paused},
        // A cancel request waiting on a paused pass: still paused until Resume.
        {true, true, true, RunState::Paused},
        {true, false, true, RunState::CancelRequested},
    };
    // Not running wins over both other flags, and paused wins over cancel; a failure prints the
    // flags as digits, such as 101.
    for (const Case& c : cases)
        EXPECT_EQ(RunStateOf(c.running, c.paused, c.cancel), c.state) << c.running << c.paused << c.cancel;
}

TEST(RunStates, WhatTheWindowShows) {
    const RunStateLook idle = LookOf(RunState::Idle);
    EXPECT_TRUE(idle.startEnabled);
    // startText and pauseText are text ids, looked up here in the English archive.
    EXPECT_EQ(std::u16string(English(idle.startText)), u"Start optimization");
    EXPECT_FALSE(idle.pauseVisible);
    EXPECT_TRUE(idle.tabsEnabled);
    EXPECT_TRUE(idle.progressFull);

    // A requested cancel still counts as a run here: the tabs stay locked and the progress bar is
    // not full until the state is Idle.
    for (RunState s : {RunState::Running, RunState::Paused, RunState::CancelRequested}) {
        const RunStateLook look = LookOf(s);
        EXPECT_EQ(std::u16string(English(look.startText)), u"Cancel optimization") << int(s);
        EXPECT_TRUE(look.pauseVisible) << int(s);
        EXPECT_FALSE(look.tabsEnabled) << int(s);
        EXPECT_FALSE(look.progressFull) << int(s);
        // Only a paused pass locks the start button (no cancel while suspended).
        EXPECT_EQ(look.startEnabled, s != RunState::Paused) << int(s);
        EXPECT_EQ(std::u16string(English(look.pauseText)), s == RunState::Paused ? u"Resume" : u"Pause") << int(s);
    }
}

}  // namespace
