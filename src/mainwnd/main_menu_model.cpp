/*
 * Assembles menu entries as plain values, with captions fetched through the caller's text source.
 * The builders share the small entry helpers, and a popup carries its items as children, so the
 * result is a finished tree that needs no menu handle.
 */
#include "mainwnd/main_menu_model.h"

namespace {

// A null source or a null text gives an empty string, because constructing a string from a null
// pointer is undefined.
std::u16string Text(TextSource text, int n) {
    const char16_t* s = text ? text(n) : nullptr;
    return s ? std::u16string(s) : std::u16string();
}

}  // namespace

MenuEntry MenuCommand(unsigned id, std::u16string text) {
    return MenuEntry{MenuEntry::Kind::Command, id, std::move(text), {}, false};
}

MenuEntry MenuSeparator() { return MenuEntry{MenuEntry::Kind::Separator, 0, {}, {}, false}; }

std::vector<MenuEntry> ProgramMenuTail(bool runsAsAdmin, TextSource text) {
    if (runsAsAdmin) return {};
    return {MenuSeparator(), MenuCommand(kCmdRunAsAdmin, Text(text, kTextRunAsAdmin))};
}

MenuEntry SystemMenu(TextSource text) {
    struct Item {
        unsigned id;
        int textId;  // 0 = separator
    };
    static constexpr Item kItems[] = {
        {kCmdMemoryDiagnostics, 53}, {kCmdComputerManagement, 54}, {kCmdPerformanceMonitor, 60},
        {kCmdResourceMonitor, 55},   {0, 0},                       {kCmdTaskManager, 51},
        {kCmdSystemProperties, 50},  {kCmdSystemInformation, 52},  {kCmdSystemBoot, 56},
        {kCmdRemovalTool, 57},       {0, 0},                       {kCmdNotepad, 58},
        {kCmdWordpad, 59},           {0, 0},
    };
    MenuEntry popup{MenuEntry::Kind::Popup, 0, Text(text, kTextSystem), {}, false};
    // Text id 0 selects a separator, so the 14 rows become 14 children in table order.
    for (const Item& item : kItems)
        popup.children.push_back(item.textId ? MenuCommand(item.id, Text(text, item.textId)) : MenuSeparator());
    return popup;
}
