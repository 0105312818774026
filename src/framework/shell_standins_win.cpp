/*
 * Answers the autostart question with a fixed no and the administrator question by asking the
 * shell.
 */
#include "framework/shell_standins_win.h"

#include <windows.h>
#include <shlobj.h>

bool QueryAutostartStandIn(const std::u16string&) { return false; }

bool IsProcessAdminStandIn() { return IsUserAnAdmin() != FALSE; }
