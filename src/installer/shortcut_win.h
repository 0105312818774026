#pragma once
// Shell shortcut files (.lnk) through the shell's link object.
#include <string>

// A shortcut to target with a working folder, arguments and target's icon at
// iconIndex; true when it was saved.
bool CreateShortcut(const std::wstring& target, const std::wstring& linkFile, const std::wstring& folder,
                    const std::wstring& arguments, int iconIndex);

// The program a shortcut starts; empty when the file is no readable shortcut.
std::wstring LinkTarget(const std::wstring& linkFile);
