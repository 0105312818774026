/*
 * Compares the entries built by SystemMenu and ProgramMenuTail with the expected ones, without
 * opening a window. Both take their texts from a function passed in, so a test can supply the
 * English texts for an exact comparison or numbered texts that reveal which id an item asked for.
 * ProgramMenuTail also takes the elevation state, which decides whether the restart command
 * appears.
 */
#include <gtest/gtest.h>

#include "mainwnd/main_menu_model.h"
#include "mainwnd_test_util.h"

namespace {

using mainwnd_test::English;
using Kind = MenuEntry::Kind;

TEST(MainMenu, SystemPopupHoldsTheToolsInOrderWithEnglishTexts) {
    const MenuEntry popup = SystemMenu(English);
    EXPECT_EQ(popup.kind, Kind::Popup);
    EXPECT_EQ(popup.text, u"System");
    const std::vector<MenuEntry> expected = {
        MenuCommand(44965, u"MS Memory Diagnostics Tool for RAM"),
        MenuCommand(44951, u"Computer Management"),
        MenuCommand(44966, u"Performance Monitor"),
        MenuCommand(44967, u"Resource Monitor"),
        MenuSeparator(),
        MenuCommand(44954, u"Task-Manager"),
        MenuCommand(44955, u"System"),
        MenuCommand(44956, u"System &information"),
        MenuCommand(44957, u"System &Boot"),
        MenuCommand(44958, u"Malicious Software Removal Tool (MRT)"),
        MenuSeparator(),
        MenuCommand(44933, u"Note-Pad"),
        MenuCommand(44934, u"Word-Pad"),
        MenuSeparator(),
    };
    // Fatal, because the loop below indexes both lists by the same position.
    ASSERT_EQ(popup.children.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(popup.children[i], expected[i]) << "item " << i;
}

TEST(MainMenu, SystemPopupFollowsTheLanguage) {
    // Every item takes its own text: a text source of distinct strings shows
    // which id each one asked for.
    const MenuEntry popup = SystemMenu(mainwnd_test::LongTexts);
    EXPECT_EQ(popup.text.substr(0, 3), u"50:");
    // One prefix for each child in menu order, with nullptr standing for a separator. "50:" is
    // expected here as well as on the popup, because the title and one item share a text.
    const char16_t* expectedPrefixes[] = {u"53:", u"54:", u"60:", u"55:", nullptr, u"51:", u"50:",
                                          u"52:", u"56:", u"57:", nullptr,  u"58:", u"59:", nullptr};
    ASSERT_EQ(popup.children.size(), std::size(expectedPrefixes));
    for (size_t i = 0; i < popup.children.size(); ++i) {
        if (!expectedPrefixes[i]) {
            EXPECT_EQ(popup.children[i].kind, Kind::Separator) << i;
            continue;
        }
        // Menu texts are never shortened.
        EXPECT_EQ(popup.children[i].text.size(), 30u) << i;
        // The first three units carry the text id, so two items with swapped texts fail even
        // though their lengths agree.
        EXPECT_EQ(popup.children[i].text.substr(0, 3), expectedPrefixes[i]) << i;
    }
}

// With administrator rights the restart command disappears altogether and is not merely disabled,
// so the memory test moves up from index 2 to index 1. The separator leads in both cases.
TEST(MainMenu, ElevatedRestartOnlyWithoutAdministratorRights) {
    const std::vector<MenuEntry> user = ProgramMenuTail(false, English);
    ASSERT_EQ(user.size(), 3u);
    EXPECT_EQ(user[0], MenuSeparator());
    EXPECT_EQ(user[1], MenuCommand(33202, u"Run in admin mode"));
    EXPECT_EQ(user[2], MenuCommand(46200, u"Test memory..."));
    const std::vector<MenuEntry> admin = ProgramMenuTail(true, English);
    ASSERT_EQ(admin.size(), 2u);
    EXPECT_EQ(admin[0], MenuSeparator());
    EXPECT_EQ(admin[1], MenuCommand(46200, u"Test memory..."));
}

}  // namespace
