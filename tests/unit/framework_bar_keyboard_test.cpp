/*
 * Feeds key presses and releases to BarKeyboard and checks, for each one, whether it is consumed,
 * which command results and which button it names. Play runs a scripted sequence through one
 * object, because the meaning of a key depends on the keys before it. The first test covers
 * entering, moving, opening and leaving; the second covers the presses that must not enter the
 * mode, then key repeat, Reset and Enter. The object is told the button count with each call, so
 * the tests can vary it freely.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/bar_keyboard.h"

namespace {

// One typed step: a key going down ('v') or up ('^'), with what it should do.
struct Step {
    unsigned vk;
    bool release;
    bool consume;
    BarKeyCommand command;
    // Set where the command names a button. For a Mnemonic command it is compared with the typed
    // key code instead, as in the 'I' case.
    int index;  // -1: not checked
};
constexpr bool kDn = false, kUp = true;

// The caller supplies the BarKeyboard and can examine its state after the last step. The default
// of four buttons makes 3 the last index, which is where Left from 0 has to wrap to.
void Play(BarKeyboard& keys, const std::vector<Step>& steps, int count = 4) {
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        // Only key and direction are filled in, so the scripts exercise plain keys; modifiers,
        // repeats and synthetic events are covered separately in the second test.
        BarKeyEvent e;
        e.vk = s.vk;
        e.release = s.release;
        const BarKeyResult r = keys.OnKey(e, count);
        // Names the failing step, since the expectations below sit on the same lines for all steps
        // and cases.
        SCOPED_TRACE("step " + std::to_string(i) + " key " + std::to_string(s.vk));
        EXPECT_EQ(r.consume, s.consume);
        EXPECT_EQ(r.command, s.command);
        if (s.index >= 0) {
            EXPECT_EQ(r.index, s.index);
        }
    }
}

using C = BarKeyCommand;

TEST(BarKeyboard, AltAloneHighlightsTheFirstButtonAndTheArrowsMoveAndOpen) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        // Tells a finished mode from one still waiting: opening or leaving ends it, while an
        // unmatched letter or Shift keeps it active.
        bool activeAfter;
    };
    // Releases are scripted as carefully as presses. After Down, Enter or Esc acts on the press,
    // its release may pass, but the Alt or F10 release that follows a Leave must be consumed. The
    // first Alt press is never consumed, because only its release shows that Alt was used alone;
    // F10 acts on the press at once.
    const Case cases[] = {
        {"Alt, Down opens the first",
         {{kBarVkAlt, kDn, false, C::None, -1},
          {kBarVkAlt, kUp, true, C::Highlight, 0},
          {kBarVkDown, kDn, true, C::Open, 0},
          {kBarVkDown, kUp, false, C::None, -1}},
         false},
        {"Alt, Right, Enter opens the second",
         {{kBarVkAlt, kDn, false, C::None, -1},
          {kBarVkAlt, kUp, true, C::Highlight, 0},
          {kBarVkRight, kDn, true, C::Highlight, 1},
          {kBarVkRight, kUp, false, C::None, -1},
          {kBarVkReturn, kDn, true, C::Open, 1}},
         false},
        {"Left wraps to the last, Right back to the first, Up opens",
         {{kBarVkAlt, kDn, false, C::None, -1},
          {kBarVkAlt, kUp, true, C::Highlight, 0},
          {kBarVkLeft, kDn, true, C::Highlight, 3},
          {kBarVkRight, kDn, true, C::Highlight, 0},
          {kBarVkUp, kDn, true, C::Open, 0}},
         false},
        {"Esc leaves and the next key is the window's",
         {{kBarVkAlt, kDn, false, C::None, -1},
          {kBarVkAlt, kUp, true, C::Highlight, 0},
          {kBarVkEscape, kDn, true, C::Leave, -1},
          {kBarVkEscape, kUp, false, C::None, -1},
          {kBarVkDown, kDn, false, C::None, -1}},
         false},
        {"Alt again leaves, and its release is eaten too",
         {{kBarVkAlt, kDn, false, C::None, -1},
          {kBarVkAlt, kUp, true, C::Highlight, 0},
          {kBarVkAlt, kDn, true, C::Leave, -1},
          {kBarVkAlt, kUp, true, C::None, -1},
          {kBarVkDown, kDn, false, C::None, -1}},
         false},
        {"F10 enters and leaves the same way",
         {{kBarVkF10, kDn, true, C::Highlight, 0},
          {kBarVkF10, kUp, true, C::None, -1},
          {kBarVkRight, kDn, true, C::Highlight, 1},
          {kBarVkF10, kDn, true, C::Leave, -1},
          {kBarVkF10, kUp, true, C::None, -1}},
         false},
        {"a letter is looked up, the mode stays until it matches",
         {{kBarVkAlt, kDn, false, C::None, -1},
          {kBarVkAlt, kUp, true, C::Highlight, 0},
          {'I', kDn, true, C::Mnemonic, 'I'}},
         true},
        {"Shift in the mode changes nothing",
         {{kBarVkF10, kDn, true, C::Highlight, 0},
          {kBarVkShift, kDn, false, C::None, -1},
          {kBarVkShift, kUp, false, C::None, -1}},
         true},
        {"any other key ends the mode without reaching the window",
         {{kBarVkF10, kDn, true, C::Highlight, 0}, {0x09, kDn, true, C::Leave, -1}, {0x09, kUp, false, C::None, -1}},
         false},
        // Alt with a letter is the system's mnemonic path; the release passes.
        {"Alt+letter leaves the bar alone",
         {{kBarVkAlt, kDn, false, C::None, -1},
          {'P', kDn, false, C::None, -1},
          {'P', kUp, false, C::None, -1},
          {kBarVkAlt, kUp, false, C::None, -1}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object per case, so no mode or pending Alt carries over from the previous script.
        BarKeyboard keys;
        Play(keys, c.steps);
        EXPECT_EQ(keys.Active(), c.activeAfter);
    }
}

TEST(BarKeyboard, ProgramsAltModifiersAndAnEmptyBarNeverEnterTheMode) {
    struct Case {
        const char* name;
        BarKeyEvent down;
        int count;
    };
    BarKeyEvent synthetic{kBarVkAlt};
    synthetic.synthetic = true;
    BarKeyEvent withShift{kBarVkAlt};
    withShift.shift = true;
    BarKeyEvent withControl{kBarVkAlt};
    withControl.control = true;
    const Case cases[] = {
        {"a program's Alt (no scan code)", synthetic, 4},
        {"Shift+Alt", withShift, 4},
        {"Control+Alt (AltGr)", withControl, 4},
        {"no buttons", BarKeyEvent{kBarVkAlt}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BarKeyboard keys;
        // An ordinary Alt press isn't consumed either, so this line alone proves little. The
        // release checked next is where a plain Alt would enter the mode.
        EXPECT_FALSE(keys.OnKey(c.down, c.count).consume);
        BarKeyEvent up = c.down;
        up.release = true;
        EXPECT_FALSE(keys.OnKey(up, c.count).consume);
        EXPECT_FALSE(keys.Active());
        EXPECT_EQ(keys.Highlighted(), -1);
    }
    // Held Alt repeats, then goes up alone: still the user's Alt.
    BarKeyboard keys;
    // The repeat must not cancel the pending press. The same event object is reused, so repeat is
    // cleared before it is sent as the release.
    BarKeyEvent alt{kBarVkAlt};
    keys.OnKey(alt, 4);
    alt.repeat = true;
    keys.OnKey(alt, 4);
    alt.repeat = false;
    alt.release = true;
    EXPECT_EQ(keys.OnKey(alt, 4).command, BarKeyCommand::Highlight);
    EXPECT_EQ(keys.Highlighted(), 0);
    // A reset (a click, the window lost activation) leaves the mode and
    // forgets a pending Alt press.
    keys.Reset();
    EXPECT_FALSE(keys.Active());
    // Only the press is sent before this reset. The alt event used afterwards still has release
    // set from above, so it arrives as a release without a remembered press and must pass through.
    keys.OnKey(BarKeyEvent{kBarVkAlt}, 4);
    keys.Reset();
    EXPECT_FALSE(keys.OnKey(alt, 4).consume);
    // The system's keyboard menu asked for directly enters at the first button.
    EXPECT_EQ(keys.Enter(4).command, BarKeyCommand::Highlight);
    EXPECT_TRUE(keys.Active());
    // A direct request obeys the same rule as the keys: without buttons there is nothing to
    // highlight and the request isn't consumed.
    EXPECT_FALSE(BarKeyboard().Enter(0).consume);
}

}  // namespace
