#pragma once
// The Program popup's item for the logon task, offered to an elevated
// process only (only such a process may register a task with the highest
// rights), after every existing item.
#include <vector>

#include "engine/text_source.h"
#include "mainwnd/main_menu_model.h"

inline constexpr unsigned kCmdLogonTask = 46300;
inline constexpr int kTextLogonTask = 662;  // "Start with Windows as administrator"

std::vector<MenuEntry> LogonTaskMenuEntries(bool runsAsAdmin, TextSource text);
