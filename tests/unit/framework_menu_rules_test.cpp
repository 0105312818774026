#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/menu_rules.h"
#include "framework/theme_colors.h"

namespace {

TEST(MenuRules, BarIndexWrapsAtBothEndsAndSurvivesAnEmptyBar) {
    struct Case {
        int index, count, expected;
    };
    const Case cases[] = {
        {-1, 3, 2}, {3, 3, 0}, {0, 3, 0}, {2, 3, 2}, {-1, 1, 0}, {1, 1, 0},
        {0, 0, -1}, {-1, 0, -1}, {5, -2, -1},  // no items: no index, no division
    };
    for (const Case& c : cases) EXPECT_EQ(WrapBarIndex(c.index, c.count), c.expected) << c.index << "/" << c.count;
}

TEST(MenuRules, ArrowKeysMoveBetweenPopupsExceptAtCascades) {
    struct Case {
        bool right, freePopup, opensSubmenu, inSubmenu;
        MenuArrowAction expected;
    };
    const Case cases[] = {
        {false, false, false, false, MenuArrowAction::PreviousPopup},
        {true, false, false, false, MenuArrowAction::NextPopup},
        // Right on an item with a cascade opens the cascade.
        {true, false, true, false, MenuArrowAction::PassOn},
        // In a cascade: Left closes it, Right on a plain item goes on to the next popup.
        {false, false, false, true, MenuArrowAction::PassOn},
        {true, false, false, true, MenuArrowAction::NextPopup},
        {false, false, true, false, MenuArrowAction::PreviousPopup},
        // A menu chosen from is not part of the bar.
        {false, true, false, false, MenuArrowAction::PassOn},
        {true, true, false, false, MenuArrowAction::PassOn},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecideArrowKey(c.right, c.freePopup, c.opensSubmenu, c.inSubmenu), c.expected)
            << c.right << c.freePopup << c.opensSubmenu << c.inSubmenu;
}

TEST(MenuRules, MouseMovesSwitchPopupsOnlyOverAnotherButton) {
    BarPoint last{0, 0};
    // Over another button: switch, and remember the place.
    MouseMoveDecision d = DecideMouseMove({40, 5}, last, 1, 0, 3, false);
    EXPECT_TRUE(d.consume && d.switchTo);
    EXPECT_EQ(last, (BarPoint{40, 5}));
    // The same place again is swallowed and changes nothing.
    d = DecideMouseMove({40, 5}, last, 2, 1, 3, false);
    EXPECT_TRUE(d.consume);
    EXPECT_FALSE(d.switchTo);
    // Over the open popup's own button or off the buttons: the menu sees the move.
    d = DecideMouseMove({41, 5}, last, 1, 1, 3, false);
    EXPECT_FALSE(d.consume || d.switchTo);
    d = DecideMouseMove({500, 5}, last, -1, 1, 3, false);
    EXPECT_FALSE(d.consume || d.switchTo);
    d = DecideMouseMove({60, 5}, last, 7, 1, 3, false);  // a hit past the items
    EXPECT_FALSE(d.switchTo);
    // A context menu has no bar navigation.
    BarPoint untouched{1, 1};
    d = DecideMouseMove({40, 5}, untouched, 2, 0, 3, true);
    EXPECT_FALSE(d.consume || d.switchTo);
    EXPECT_EQ(untouched, (BarPoint{1, 1}));
}

TEST(MenuRules, LeftClicks) {
    EXPECT_EQ(DecideLeftClick(-1, 0, 3), MenuClickAction::CloseAndPassOn);
    EXPECT_EQ(DecideLeftClick(3, 0, 3), MenuClickAction::CloseAndPassOn);
    EXPECT_EQ(DecideLeftClick(1, 1, 3), MenuClickAction::CloseConsume);
    EXPECT_EQ(DecideLeftClick(2, 1, 3), MenuClickAction::PassOn);
}

TEST(MenuRules, MnemonicIsTheFirstSingleAmpersand) {
    struct Case {
        std::u16string text;
        char16_t expected;
    };
    const Case cases[] = {
        {u"E&xit", u'x'},      {u"&Program", u'P'},  {u"Salt && &Pepper", u'P'}, {u"A&&B", 0},
        {u"&a &b", u'a'},      {u"Trailing&", 0},    {u"", 0},                   {u"&&&c", u'c'},
        {u"&Язык", u'Я'},
    };
    for (const Case& c : cases) EXPECT_EQ(MnemonicOf(c.text), c.expected);

    const std::vector<std::u16string> bar = {u"&Program", u"Info && &Help", u"&Info", u"&Язык", u"&Über"};
    EXPECT_EQ(FindMnemonic(bar, u'p'), 0);
    EXPECT_EQ(FindMnemonic(bar, u'P'), 0);
    EXPECT_EQ(FindMnemonic(bar, u'h'), 1);
    EXPECT_EQ(FindMnemonic(bar, u'I'), 2);  // "&&" is no mnemonic, the first real one wins
    EXPECT_EQ(FindMnemonic(bar, u'я'), 3);
    EXPECT_EQ(FindMnemonic(bar, u'ü'), 4);
    EXPECT_EQ(FindMnemonic(bar, u'&'), -1);
    EXPECT_EQ(FindMnemonic(bar, u'z'), -1);
    EXPECT_EQ(FindMnemonic(bar, 0), -1);
    EXPECT_EQ(FindMnemonic({}, u'a'), -1);
    // Without mnemonics the first letter counts, after every real mnemonic.
    const std::vector<std::u16string> plain = {u"Program", u"Info", u"Language", u"&Lock", u"# E&xit", u"A&&B"};
    EXPECT_EQ(FindMnemonic(plain, u'p'), 0);
    EXPECT_EQ(FindMnemonic(plain, u'I'), 1);
    EXPECT_EQ(FindMnemonic(plain, u'l'), 3);  // the mnemonic of "&Lock" before the first letter of "Language"
    EXPECT_EQ(FindMnemonic(plain, u'x'), 4);
    EXPECT_EQ(FindMnemonic(plain, u'#'), -1);  // "# E&xit" has a mnemonic, so its first character is none
    EXPECT_EQ(FindMnemonic(plain, u'a'), 5);
}

TEST(MenuRules, MeasureFormula) {
    EXPECT_EQ(MeasureSeparator(19).height, 9);
    EXPECT_EQ(MeasureSeparator(19).width, 0);
    // 16 px icons: column 21, smallest item 18; check width 13.
    MenuItemSize s = MeasureMenuItem(100, -11, 18, 21, 13);
    EXPECT_EQ(s.width, 100 + 42 - 13 + 22);
    EXPECT_EQ(s.height, 19);
    EXPECT_EQ(MeasureMenuItem(100, 11, 18, 21, 13).height, 19);  // either sign of the font height
    EXPECT_EQ(MeasureMenuItem(0, -6, 18, 21, 13).height, 18);    // never below the smallest item
    EXPECT_EQ(MeasureMenuItem(0, 0, 18, 21, 13).width, 51);
    // The accelerator part keeps a gap of one icon column.
    EXPECT_EQ(MenuTextWidth(50, 20, true, 21), 91);
    EXPECT_EQ(MenuTextWidth(50, 0, false, 21), 50);
    const MenuTextParts parts = SplitMenuText(u"Help\t(# ?)\tx");
    EXPECT_TRUE(parts.hasTab);
    EXPECT_EQ(parts.left, u"Help");
    EXPECT_EQ(parts.right, u"(# ?)\tx");
    EXPECT_FALSE(SplitMenuText(u"Exit").hasTab);
    EXPECT_EQ(SplitMenuText(u"Exit").left, u"Exit");
}

TEST(MenuRules, ItemLayoutPlacesIconCheckMarkAndText) {
    const ItemRect item{0, 10, 200, 30};  // 20 high, column 21, smallest 18, 16 px icons
    MenuItemLayout plain = LayoutMenuItem(item, 21, 18, 16, 16, false, false);
    EXPECT_EQ(plain.iconBox, (ItemRect{0, 11, 21, 29}));
    EXPECT_EQ(plain.image, (ItemRect{2, 12, 18, 28}));
    EXPECT_EQ(plain.checkMark, (ItemRect{6, 15, 15, 24}));  // centred in the icon box
    EXPECT_EQ(plain.text, (ItemRect{24, 10, 179, 30}));
    MenuItemLayout checkedIcon = LayoutMenuItem(item, 21, 18, 16, 16, true, true);
    EXPECT_EQ(checkedIcon.checkMark.left, plain.checkMark.left + 16);
    EXPECT_EQ(checkedIcon.checkMark.top, plain.checkMark.top);
    EXPECT_EQ(checkedIcon.text.left, plain.text.left + 12);
    // An icon alone or a check alone leaves the text in place.
    EXPECT_EQ(LayoutMenuItem(item, 21, 18, 16, 16, true, false).text, plain.text);
    EXPECT_EQ(LayoutMenuItem(item, 21, 18, 16, 16, false, true).checkMark, plain.checkMark);
}

TEST(MenuRules, CheckMarkRows) {
    const auto& rows = CheckMarkRows();
    const char* expected[] = {".........", "........X", ".......XX", "X.....XXX", "XX...XXX.",
                              "XXX.XXX..", ".XXXXX...", "..XXX....", "...X....."};
    int set = 0;
    for (int r = 0; r < kCheckMarkSize; ++r) {
        EXPECT_EQ(rows[r], expected[r]) << r;
        ASSERT_EQ(rows[r].size(), 9u);
        for (char c : rows[r]) set += c == 'X';
    }
    EXPECT_EQ(set, 27);
}

TEST(MenuRules, TextColourFollowsGreyAndSelection) {
    EXPECT_EQ(MenuTextColorIndex(true, true), kSysColorGrayText);
    EXPECT_EQ(MenuTextColorIndex(true, false), kSysColorBtnShadow);
    EXPECT_EQ(MenuTextColorIndex(false, true), kSysColorHighlightText);
    EXPECT_EQ(MenuTextColorIndex(false, false), kSysColorMenuText);
}

}  // namespace
