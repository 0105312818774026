#pragma once
// Starting with Windows: the program's value in the Run key of this user or
// of all users, written, removed, and kept pointing at the running copy.
#include <string>

inline constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// Writes the value as REG_SZ (the key is created when missing); true when it was written.
bool AutostartWrite(const std::wstring& valueName, const std::wstring& data, bool allUsers);
// Registers the running executable (RunValueData of its path).
bool AutostartEnable(const std::wstring& valueName, bool allUsers);
// Deletes the value; a missing key or value is a failure.
bool AutostartDisable(const std::wstring& valueName, bool allUsers);
// Whether the value exists, of any type and length.
bool AutostartExists(const std::wstring& valueName, bool allUsers);
// Whether the value exists; an existing one that does not start the running
// executable exactly as AutostartEnable would is rewritten, unless this copy
// runs from inside the temporary folder.
bool AutostartRefresh(const std::wstring& valueName, bool allUsers);
