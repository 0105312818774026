#pragma once
// The folder part of a Windows path, without the platform.
#include <string>
#include <string_view>

// The path up to, not including, its last backslash; a path without a
// backslash comes back unchanged.
std::u16string ParentFolder(std::u16string_view path);

// The folder that holds a file: ParentFolder, except that a file in a drive's
// root gives the root itself ("X:\"), which names the folder where "X:" would
// name the drive's current directory.
std::u16string FolderOfFile(std::u16string_view path);
