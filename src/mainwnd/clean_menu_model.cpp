/*
 * Builds the clean's menu entries as plain data, with captions from a lookup function, and
 * converts between areas and command ids. It touches no window or real menu, so turning entries
 * into menu items is left to the caller.
 */
#include "mainwnd/clean_menu_model.h"

#include "reclaim/clean_report_text.h"

namespace {

std::u16string Text(TextSource text, int n) {
    // A null lookup or a missing text gives an empty caption.
    const char16_t* s = text ? text(n) : nullptr;
    return s ? std::u16string(s) : std::u16string();
}

}  // namespace

unsigned CleanAreaCommand(AreaId id) { return kCmdCleanAreaFirst + static_cast<unsigned>(id); }

std::optional<AreaId> AreaOfCleanCommand(unsigned id) {
    if (id < kCmdCleanAreaFirst || id >= kCmdCleanAreaFirst + static_cast<unsigned>(kAreaCount)) return std::nullopt;
    // Reverses CleanAreaCommand: 46003 - 46001 gives the AreaId with value 2. This needs the ids
    // to run without gaps from 0.
    return static_cast<AreaId>(id - kCmdCleanAreaFirst);
}

MenuEntry CleanAreasPopup(AreaMask chosen, bool elevated, TextSource text) {
    MenuEntry popup{MenuEntry::Kind::Popup, 0, Text(text, kTextMemoryAreas), {}, false};
    for (const AreaInfo& a : AllAreas()) {
        std::u16string caption = Text(text, AreaTextId(a.id));
        // Only the caption changes; the item can still be ticked.
        if (a.needsAdmin && !elevated) {
            caption += u' ';
            caption += Text(text, kTextNeedsAdmin);
        }
        MenuEntry item = MenuCommand(CleanAreaCommand(a.id), caption);
        item.checked = (chosen & AreaBit(a.id)) != 0;
        popup.children.push_back(item);
    }
    popup.children.push_back(MenuSeparator());
    popup.children.push_back(MenuCommand(kCmdCleanExclusions, Text(text, kTextExclusionList)));
    return popup;
}

std::vector<MenuEntry> CleanMenuTail(AreaMask chosen, bool elevated, TextSource text) {
    return {MenuSeparator(), MenuCommand(kCmdCleanNow, Text(text, kTextCleanNow)),
            CleanAreasPopup(chosen, elevated, text)};
}
