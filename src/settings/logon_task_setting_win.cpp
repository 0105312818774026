/*
 * Flips the logon task and then writes what a fresh read of the store shows, not what was
 * attempted, so a refused registration leaves LogonTask=0.
 */
#include "settings/logon_task_setting_win.h"

#include "settings/ini_settings_win.h"

bool LogonTaskChosen() { return CIniSettings::ReadInt(kIniSectionAutomation, kKeyLogonTask, 0) != 0; }

bool ToggleLogonTask(ITaskStore& store, const std::u16string& exePath, const std::u16string& userId) {
    if (LogonTaskChosen()) LogonTaskDisable(store, exePath, userId);
    else LogonTaskEnable(store, exePath, userId);
    const bool on = LogonTaskOn(store, exePath, userId);
    CIniSettings::WriteInt(kIniSectionAutomation, kKeyLogonTask, on ? 1 : 0);
    return on;
}
