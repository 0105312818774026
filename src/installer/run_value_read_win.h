#pragma once
// Reading the program's Run value, so the uninstaller removes it only when it
// starts the copy being removed.
#include <string>

// The Run value's data under this user's or all users' Run key; false when
// there is none (or it is not text).
bool ReadRunValue(const std::wstring& name, bool allUsers, std::wstring* data);
