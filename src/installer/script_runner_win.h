#pragma once
// Writes a batch script in the OEM code page (the one cmd reads batch files
// in) and starts it hidden through the system folder's command interpreter.
#include <string>

#include "framework/file_io_win.h"
#include "installer/leftover_rules.h"  // IsPrivateFolderName

// A new folder with a random name inside parent, created by this call (so no
// other process can have planted anything in it); empty on failure. With
// adminsOnly only administrators and the system may open it, so an elevated
// process can run what it puts there although parent is a normal user's.
std::wstring CreatePrivateFolder(const std::wstring& parent, bool adminsOnly = false);

// The same, created and opened in one step; held keeps it open without
// share-delete, so until it closes neither the folder nor a folder above it
// can be renamed and another put in its place. Empty (held closed) on failure,
// also for a parent that is not drive-rooted.
std::wstring CreateHeldPrivateFolder(const std::wstring& parent, bool adminsOnly, CFileHandle& held);


// The text in the OEM code page; false when a character does not come back
// unchanged from there (a substitute such as "?" could act as a wildcard, a
// look-alike could name another file).
bool ToOemExactly(const std::u16string& text, std::string& out);

// Writes text as a new file (never over an existing one) and starts
// "<system folder>\cmd.exe /d /v:off /c "<name>"" hidden with folder as working
// folder, through the launcher. False, with no script left, when the text
// cannot be converted exactly or written whole; false when it did not start.
bool WriteAndStartScript(const std::wstring& folder, const std::wstring& fileName, const std::u16string& text);
