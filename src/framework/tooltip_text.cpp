/*
 * Searches a menu tree depth first for a command's text, and builds tooltips from a menu lookup
 * followed by fixed replacements.
 */
#include "framework/tooltip_text.h"

std::optional<std::u16string> FindMenuText(const std::vector<MenuModelItem>& menu, unsigned id) {
    for (const MenuModelItem& item : menu) {
        // An item with children is only descended into; its own id and text are never considered.
        if (!item.children.empty()) {
            if (auto found = FindMenuText(item.children, id)) return found;
        } else if (id != 0 && item.id == id) {
            return item.text.substr(0, kTooltipMaxChars);
        }
    }
    return std::nullopt;
}

std::u16string TooltipText(unsigned id, bool toolIsWindow, const MenuTextLookup& menuText, TextById text) {
    std::u16string answer;
    if (id == 0 || toolIsWindow) return answer;
    if (menuText) {
        if (auto item = menuText(id)) {
            std::u16string t = item->substr(0, kTooltipMaxChars);
            for (char16_t& c : t)
                if (c == u'\t') c = u'\n';
            if (!t.empty()) answer = t.substr(0, kTooltipMaxChars);
        }
    }
    // Runs after the menu lookup, so these ids get their fixed text even when the menu supplied
    // one.
    switch (id) {
    case 1132:
    case 2: answer = text(9); break;
    case 1131: answer = text(10); break;
    case 32905: answer = text(25); break;
    default: break;
    }
    return answer;
}
