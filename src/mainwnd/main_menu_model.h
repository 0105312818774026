#pragma once
// The main window's additions to the framework's menus, as data: the
// administrator item of the "Program" popup and the "System" popup of
// Windows tools. The shell turns the entries into real menus.
#include <string>
#include <vector>

#include "engine/text_source.h"

struct MenuEntry {
    enum class Kind { Command, Separator, Popup };
    Kind kind = Kind::Command;
    unsigned id = 0;  // command id; 0 for separators and popups
    std::u16string text;
    std::vector<MenuEntry> children;  // the items of a popup
    bool checked = false;             // a command shown with a check mark

    bool operator==(const MenuEntry&) const = default;
};

MenuEntry MenuCommand(unsigned id, std::u16string text);
MenuEntry MenuSeparator();

// Commands of the main window's menus.
inline constexpr unsigned kCmdRunAsAdmin = 33202;
inline constexpr unsigned kCmdMemoryDiagnostics = 44965;
inline constexpr unsigned kCmdComputerManagement = 44951;
inline constexpr unsigned kCmdPerformanceMonitor = 44966;
inline constexpr unsigned kCmdResourceMonitor = 44967;
inline constexpr unsigned kCmdTaskManager = 44954;
inline constexpr unsigned kCmdSystemProperties = 44955;
inline constexpr unsigned kCmdSystemInformation = 44956;
inline constexpr unsigned kCmdSystemBoot = 44957;
inline constexpr unsigned kCmdRemovalTool = 44958;
inline constexpr unsigned kCmdNotepad = 44933;
inline constexpr unsigned kCmdWordpad = 44934;

// Text of the "System" popup and of its item 44955.
inline constexpr int kTextSystem = 50;
inline constexpr int kTextRunAsAdmin = 79;

// Where the "System" popup goes: between "Program" (0) and "Info".
inline constexpr int kSystemMenuPosition = 1;

// Items appended to the "Program" popup: the elevated restart, offered only
// to a process without administrator rights.
std::vector<MenuEntry> ProgramMenuTail(bool runsAsAdmin, TextSource text);

// The "System" popup with its Windows tools; it ends in a separator.
MenuEntry SystemMenu(TextSource text);
