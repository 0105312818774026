#pragma once
// Tooltip texts of the toolbar buttons: the menu item text of the same
// command, with a few fixed overrides.
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A menu as data: what the tooltip lookup reads of a real menu.
struct MenuModelItem {
    unsigned id = 0;  // command id; 0 for separators and popups
    std::u16string text;
    std::vector<MenuModelItem> children;  // non-empty for a popup
};

// Text of the item with this command id, searched through the submenus in
// order; nullopt when no item has it.
std::optional<std::u16string> FindMenuText(const std::vector<MenuModelItem>& menu, unsigned id);

// Longest text taken from a menu item and longest answer.
inline constexpr size_t kTooltipMaxChars = 80;

// Looks up a command's menu text (already limited to kTooltipMaxChars); null
// function when the command bar holds no menu.
using MenuTextLookup = std::function<std::optional<std::u16string>(unsigned id)>;

// Text N of the interface language.
using TextById = const char16_t* (*)(int id);

// The tooltip of a toolbar button: empty for id 0 or a tool named by a window
// handle; else the menu text with TABs turned into line breaks (at most 80
// characters), overridden for 1132 and 2 (text 9), 1131 (text 10), 32905 (text 25).
std::u16string TooltipText(unsigned id, bool toolIsWindow, const MenuTextLookup& menuText, TextById text);
