#pragma once
// "Send via e-mail": the program packed into a ZIP archive in the temporary
// folder, attached to a new mail.
#include <windows.h>

#include <string>

// Builds the archive at archivePath (replacing any file there) with two
// copies of the running executable, "<name>_install.exe" and "<name>.exe".
// The copies are made in a fresh private folder of the temporary folder,
// which goes again afterwards; the archive appears whole or not at all.
// Returns 0, or the number of the step that failed: 1 private folder,
// 2 copies, 3 reading and packing, 4 writing the archive.
int MakeMailZip(const std::wstring& archivePath);

// The archive path: the temporary folder, the program name, ".zip".
std::wstring MailZipPath();

// Command 32818: builds the archive (a failed step is shown as "Error ;) N"
// and ends the command), then opens a mail with it attached.
void MailWithProgram(HWND window);
