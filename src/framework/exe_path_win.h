#pragma once
// Where the running program and the system's own programs live.
#include <string>

// The full path of the running executable, of any length; read once.
const std::wstring& ExePath();
// The folder that holds it, without a trailing backslash except for a drive
// root ("X:\"); read once.
const std::wstring& ExeFolder();
// A file in the system folder ("C:\Windows\system32\name"); empty when the
// folder cannot be read.
std::wstring SystemFolderFile(const wchar_t* name);
// The user's temporary folder with its trailing backslash; empty on failure.
std::wstring TempFolder();
