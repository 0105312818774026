/*
 * Checks the hotkey parser and the function that writes a hotkey back as text, both from tables.
 * Accepted text must give the expected Hotkey, then one canonical spelling that parses to the same
 * key again. Rejected text must give one specific HotkeyError. The rows share no state, so a new
 * spelling or error needs just one more row.
 */
#include <gtest/gtest.h>

#include "reclaim/hotkey_text.h"

namespace {

TEST(HotkeyText, GoodCombinations) {
    struct Case {
        const char16_t* text;
        Hotkey key;
        const char16_t* canonical;
    };
    // The F keys are numbered from 0x70 for F1, so F24 is 0x70 + 23 = 0x87. Modifier order in the
    // input is free, but the output order is fixed: Win+Alt+0 comes back as Alt+Win+0.
    const Case cases[] = {
        {u"Ctrl+Shift+F11", kDefaultHotkey, u"Ctrl+Shift+F11"},
        {u"ctrl+alt+m", {kModCtrl | kModAlt, 'M'}, u"Ctrl+Alt+M"},
        {u"  SHIFT + control + m ", {kModCtrl | kModShift, 'M'}, u"Ctrl+Shift+M"},
        {u"Win+Alt+0", {kModWin | kModAlt, '0'}, u"Alt+Win+0"},
        {u"Alt+F1", {kModAlt, 0x70}, u"Alt+F1"},
        {u"Ctrl+f24", {kModCtrl, 0x87}, u"Ctrl+F24"},
        {u"Ctrl+Alt+PgUp", {kModCtrl | kModAlt, 0x21}, u"Ctrl+Alt+PageUp"},
        {u"Ctrl+Alt+Del", {kModCtrl | kModAlt, 0x2E}, u"Ctrl+Alt+Delete"},
        {u"Windows+Space", {kModWin, 0x20}, u"Win+Space"},
    };
    for (const Case& c : cases) {
        const HotkeyParse p = ParseHotkey(c.text);
        // ASSERT ends the test here, so the checks below don't run on the key of a failed parse.
        ASSERT_EQ(p.error, HotkeyError::None) << testing::PrintToString(std::u16string(c.text));
        EXPECT_EQ(p.key, c.key);
        EXPECT_EQ(HotkeyText(p.key), c.canonical);
        EXPECT_EQ(ParseHotkey(HotkeyText(p.key)).key, p.key);  // the canonical text reads back
    }
}

TEST(HotkeyText, BadCombinationsSayWhy) {
    struct Case {
        const char16_t* text;
        HotkeyError error;
    };
    // An empty part counts as a missing key even after a key was read, as in "Ctrl+M+".
    const Case cases[] = {
        {u"", HotkeyError::Empty},
        {u"   ", HotkeyError::Empty},
        {u"Ctrl+Ctrl+M", HotkeyError::DuplicateModifier},
        {u"Control+ctrl+M", HotkeyError::DuplicateModifier},
        {u"Win+Shift+Windows+M", HotkeyError::DuplicateModifier},
        {u"Ctrl+Alt", HotkeyError::MissingKey},
        {u"Ctrl++M", HotkeyError::MissingKey},
        {u"Ctrl+M+", HotkeyError::MissingKey},
        {u"+M", HotkeyError::MissingKey},
        {u"Ctrl+A+B", HotkeyError::TwoKeys},
        {u"M", HotkeyError::NoModifier},
        {u"F11", HotkeyError::NoModifier},
        {u"Ctrl+Hyper+M", HotkeyError::UnknownName},
        {u"Ctrl+F25", HotkeyError::UnknownName},
        {u"Ctrl+F0", HotkeyError::UnknownName},
        {u"Ctrl+F011", HotkeyError::UnknownName},
        {u"Ctrl+MM", HotkeyError::UnknownName},
        {u"Ctrl+Ä", HotkeyError::UnknownName},
        {u"M+Ctrl", HotkeyError::UnknownName},
        {u"Strg+Umschalt+F11", HotkeyError::UnknownName},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseHotkey(c.text).error, c.error) << testing::PrintToString(std::u16string(c.text));
}

}  // namespace
