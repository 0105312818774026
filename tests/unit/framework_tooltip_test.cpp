/*
 * Checks how a tool's tooltip text is picked from menu items and fixed overrides. A sample menu
 * tree is wrapped in a lookup closure and passed to TooltipText with FakeText as the source of the
 * override texts, so no real window or menu is needed. FindMenuText is also tested alone for its
 * search order.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/tooltip_text.h"

namespace {

std::string A(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// An id outside these three yields an empty text, so an override that asks for a wrong one fails
// the comparison.
const char16_t* FakeText(int id) {
    switch (id) {
    case 9: return u"To-Tray";
    case 10: return u"Pause";
    case 25: return u"Always on Top";
    default: return u"";
    }
}

// Ids 32905 and 1132 carry menu texts that differ from FakeText's, which shows which source won.
std::vector<MenuModelItem> SampleMenu() {
    return {
        {0, u"Program",
         {{0, u"Paths", {{33205, u"Mnemora/..", {}}, {33209, u"Mnemora.ini", {}}}},
          {0, u"", {}},
          {32916, u"E&xit", {}}}},
        {0, u"Info",
         {{33206, u"FAQ\t(# ?)", {}},
          {32905, u"Menu text that the override replaces", {}},
          {1132, u"Also replaced", {}},
          {44000, std::u16string(100, u'x'), {}}}},
    };
}

// The closure owns the moved tree, so the lookup stays usable after the temporary from
// SampleMenu() is gone.
MenuTextLookup LookupIn(std::vector<MenuModelItem> menu) {
    return [menu = std::move(menu)](unsigned id) { return FindMenuText(menu, id); };
}

TEST(FrameworkTooltip, MenuTextsAndOverrides) {
    const MenuTextLookup menu = LookupIn(SampleMenu());
    struct Case {
        unsigned id;
        bool byWindow;
        bool withMenu;
        std::string text;
    };
    const Case cases[] = {
        {33209, false, true, "Mnemora.ini"},        // found two levels down
        {33206, false, true, "FAQ\n(# ?)"},         // TAB becomes a line break
        {44000, false, true, std::string(80, 'x')},  // at most 80 characters
        {12345, false, true, ""},                   // neither menu item nor override
        {12345, false, false, ""},
        {0, false, true, ""},                       // id 0 never has a text
        {33209, true, true, ""},                    // a tool named by a window handle
        {32905, false, true, "Always on Top"},      // overrides win over the menu
        {1132, false, true, "To-Tray"},
        {2, false, false, "To-Tray"},               // overrides need no menu
        {1131, false, false, "Pause"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(A(TooltipText(c.id, c.byWindow, c.withMenu ? menu : MenuTextLookup{}, FakeText)), c.text)
            << "id " << c.id;
}

TEST(FrameworkTooltip, FindMenuTextTakesTheFirstItemInMenuOrder) {
    // Id 7 occurs twice: a breadth-first search would return "top", while "deep" means a submenu
    // is searched before the next sibling.
    std::vector<MenuModelItem> menu = {
        {0, u"A", {{0, u"A1", {{7, u"deep", {}}}}}},
        {7, u"top", {}},
    };
    EXPECT_EQ(A(*FindMenuText(menu, 7)), "deep");
    EXPECT_FALSE(FindMenuText(menu, 8).has_value());
    // Separators (id 0) are never matched.
    EXPECT_FALSE(FindMenuText({{0, u"", {}}}, 0).has_value());
}

}  // namespace
