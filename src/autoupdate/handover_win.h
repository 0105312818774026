#pragma once
// The update hand-over, run by the downloaded copy at start-up: asks the
// user, backs up and replaces the old executable, starts the program again
// and has a script remove the copy once it has ended.
#include <windows.h>

#include <string>
#include <string_view>

// Text shown when the old executable could not be replaced.
inline constexpr int kTextUpdateNotInstalled = 380;
// Text shown when the hand-over copy no longer has the checked digest (or none came along).
inline constexpr int kTextUpdateChanged = 410;

// Handles the hand-over for this process's command line: holds the own file
// from the start, installs it only when its bytes have the digest the
// running program checked (the "Sha256" argument); false when the own
// file name is not a hand-over copy's (start-up then goes on).
bool RunUpdateHandover(std::u16string_view commandLine);

// Replaces target by these bytes, keeping a copy of target as backup.
// Nothing is left changed but the backup when it fails.
bool ReplaceExecutable(const std::wstring& target, std::string_view bytes, const std::wstring& backup);

// Ends the instances whose executable is exePath through the activation
// message and waits (at most waitMs in all) until their processes are gone.
int EndInstancesRunningFrom(UINT message, const std::wstring& exePath, DWORD waitMs);

// A hidden script in a new private folder deletes this copy once its process has ended.
bool WriteHandoverScript();
