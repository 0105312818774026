#pragma once
// The clean's menu items as data: "Clean memory now" and the "Memory areas"
// popup with a check box per area (areas that need administrator rights
// marked so while the process is not elevated) and the item that opens the
// INI's folder for the exclusion list. Appended after the existing items of
// the Program menu; the tray menu gets the same two entries.
#include <optional>
#include <vector>

#include "engine/text_source.h"
#include "mainwnd/main_menu_model.h"
#include "reclaim/memory_area.h"

// Fixed command ids. 46000 may be posted by anyone (hotkey, trigger) as
// WM_COMMAND to the main dialog; lParam carries the CleanOrigin (0 = the
// user from the window, 1 = automatic).
inline constexpr unsigned kCmdCleanNow = 46000;
inline constexpr unsigned kCmdCleanAreaFirst = 46001;  // + AreaId, 46001..46008
inline constexpr unsigned kCmdCleanExclusions = 46010;
inline constexpr unsigned kCmdCleanLast = 46099;

unsigned CleanAreaCommand(AreaId id);
// The area a command id toggles, if any.
std::optional<AreaId> AreaOfCleanCommand(unsigned id);

// The "Memory areas" popup.
MenuEntry CleanAreasPopup(AreaMask chosen, bool elevated, TextSource text);

// Separator, "Clean memory now", "Memory areas".
std::vector<MenuEntry> CleanMenuTail(AreaMask chosen, bool elevated, TextSource text);
