#pragma once
// File-system steps of installing and uninstalling.
#include <windows.h>

#include <string>

// Creates every folder along path; the number of folders created.
int CreateAllDirectories(const std::wstring& path);

// 0 missing (file or path not found), 1 file, 2 folder, -1 any other error.
int FileKind(const std::wstring& path);

// Whether an existing program file can be opened for writing: false while the
// program runs (or the file is locked). A missing file is never created here
// and counts as free.
bool IsFileFree(const std::wstring& path);

// The folder a user typed, made absolute (GetFullPathNameW) with separators
// collapsed; empty when it is not a drive-rooted or UNC folder.
std::wstring ResolveInstallFolder(const std::wstring& typed);

// Makes sure an INI file is UTF-16LE: a new file holds just FF FE, an 8-bit
// one is converted. False when the file could not be prepared.
bool EnsureUtf16Ini(const std::wstring& path);

// Writes bytes into a file, replacing it. False when not written whole.
bool WriteWholeFile(const std::wstring& path, const std::string& bytes);

// Joins with one backslash.
std::wstring JoinFolder(const std::wstring& folder, const std::wstring& name);
