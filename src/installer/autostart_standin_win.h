#pragma once
// Stand-in for the autostart operations the installer needs (write, delete and
// read the Run value), until the settings' own autostart functions exist.
// Every installer call goes through these three, so switching to the real
// functions happens here.
#include <string>

// Writes the Run value (REG_SZ) under this user's or all users' Run key.
bool AutostartWriteStandIn(const std::wstring& name, const std::wstring& data, bool allUsers);
// Deletes the Run value; false when it was not there.
bool AutostartDisableStandIn(const std::wstring& name, bool allUsers);
// The Run value's data; false when there is none.
bool AutostartReadStandIn(const std::wstring& name, bool allUsers, std::wstring* data);
