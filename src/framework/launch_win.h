#pragma once
// The ways the program starts other programs, pages and folders. Each builds
// one LaunchRecord and hands it to the launcher (framework/launcher_win.h),
// so a test can compare what would have started.
#include <windows.h>

#include <string>

// File-system redirection of the calling thread, for a 32-bit process on
// 64-bit Windows: false switches it off, true on again. False, and nothing
// done, for any other process. For the rest of a run (the installer); a
// single launch uses LaunchRecord::noFsRedirection, which always switches
// it back.
bool SetFsRedirection(bool enable);

// A Windows tool from the system folder by file name, with redirection off
// so a 32-bit build starts the native tool; shown, no owner.
bool LaunchTool(const std::wstring& fileName, const std::wstring& parameters);
// A program of the system folder run through the command interpreter, whose
// own window stays hidden and which ends with the command; "runas" when
// elevated. noFsRedirection as in LaunchTool.
bool RunInCommandShell(bool elevated, const std::wstring& systemProgram, bool noFsRedirection);
// A document, folder or web address, opened by its associated program.
bool OpenTarget(const std::wstring& target);
// A program with parameters (may be empty), shown, owned by owner (may be null).
bool OpenProgram(HWND owner, const std::wstring& file, const std::wstring& parameters);
// file with parameters and verb (null or empty: the default), shown normally,
// from the file's own folder (the user's profile folder when the file names
// none). Nothing in the path or parameters is expanded: a "%" stays a "%".
bool Launch(const std::wstring& file, const std::wstring& parameters, const wchar_t* verb);
