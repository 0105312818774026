// The clean's menu items: ids, check marks and the administrator mark.
#include <gtest/gtest.h>

#include <map>

#include "engine_test_util.h"
#include "mainwnd/clean_menu_model.h"

namespace {

// The map is static so that the returned pointers stay valid after the call. An unknown id gives
// an empty text, not null.
const char16_t* Texts(int id) {
    static const std::map<int, std::u16string> t = {
        {450, u"Clean memory now"}, {451, u"Memory areas"}, {452, u"Working sets"}, {453, u"File cache"},
        {454, u"Modified"},         {455, u"Standby"},      {456, u"Standby low"},  {457, u"Combined"},
        {458, u"Registry"},         {459, u"Volumes"},      {471, u"(admin)"},      {472, u"Exclusions"},
    };
    auto it = t.find(id);
    return it == t.end() ? u"" : it->second.c_str();
}

TEST(CleanMenu, TailHasTheCommandAndTheAreasWithChecksAndAdminMarks) {
    // Two areas are chosen and the rest left out, so both checked and unchecked items are tested.
    const AreaMask chosen = AreaBit(AreaId::WorkingSets) | AreaBit(AreaId::StandbyList);
    for (bool elevated : {false, true}) {
        const std::vector<MenuEntry> tail = CleanMenuTail(chosen, elevated, Texts);
        ASSERT_EQ(tail.size(), 3u);
        EXPECT_EQ(tail[0].kind, MenuEntry::Kind::Separator);
        EXPECT_EQ(tail[1], MenuCommand(46000, u"Clean memory now"));
        const MenuEntry& popup = tail[2];
        EXPECT_EQ(popup.kind, MenuEntry::Kind::Popup);
        EXPECT_EQ(A(popup.text), "Memory areas");
        // The areas are followed by a separator and the exclusions command, hence the two extra
        // children.
        ASSERT_EQ(popup.children.size(), static_cast<size_t>(kAreaCount) + 2);
        for (const AreaInfo& a : AllAreas()) {
            // An area's id serves both as its position in the popup and as its offset from 46001,
            // so AreaOfCleanCommand can turn a command back into its area.
            const MenuEntry& item = popup.children[static_cast<size_t>(a.id)];
            EXPECT_EQ(item.id, 46001u + static_cast<unsigned>(a.id));
            EXPECT_EQ(item.checked, (chosen & AreaBit(a.id)) != 0) << a.shortName;
            // The suffix has 8 units. Asking for more than 8 keeps substr in range and requires a
            // label before the mark.
            const bool marked = item.text.size() > 8 && item.text.substr(item.text.size() - 8) == u" (admin)";
            EXPECT_EQ(marked, a.needsAdmin && !elevated) << a.shortName << " " << A(item.text);
            EXPECT_EQ(AreaOfCleanCommand(item.id), a.id);
        }
        EXPECT_EQ(popup.children[kAreaCount].kind, MenuEntry::Kind::Separator);
        EXPECT_EQ(popup.children[kAreaCount + 1], MenuCommand(46010, u"Exclusions"));
    }
    // The clean command itself and 46009 stand for no area and must not be mistaken for one.
    EXPECT_FALSE(AreaOfCleanCommand(46000).has_value());
    EXPECT_FALSE(AreaOfCleanCommand(46009).has_value());
}

}  // namespace
