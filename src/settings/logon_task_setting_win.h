#pragma once
// The choice "Start with Windows as administrator", kept in the INI's own
// section so the menu shows it without asking the Task Scheduler at every
// start:
//
//   [Automation]
//   LogonTask=1      this copy registered its logon task
#include "settings/logon_task_win.h"

inline constexpr wchar_t kIniSectionAutomation[] = L"Automation";
inline constexpr wchar_t kKeyLogonTask[] = L"LogonTask";

bool LogonTaskChosen();

// Off when chosen (the task is deleted only when it starts this exe), on
// otherwise; the INI keeps what the scheduler holds afterwards. Returns the
// new state.
bool ToggleLogonTask(ITaskStore& store, const std::u16string& exePath, const std::u16string& userId);
