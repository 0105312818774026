/*
 * Builds a separator and one command for an elevated process, and no entries otherwise.
 */
#include "mainwnd/logon_task_menu.h"

std::vector<MenuEntry> LogonTaskMenuEntries(bool runsAsAdmin, TextSource text) {
    if (!runsAsAdmin) return {};
    const char16_t* s = text ? text(kTextLogonTask) : nullptr;
    return {MenuSeparator(), MenuCommand(kCmdLogonTask, s ? s : u"")};
}
