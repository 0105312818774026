#pragma once
// The Windows uninstall registration of the program (this user's or all users').
#include <string>

// Writes the registration for the installed program; false when the key
// could not be created or a value not written.
bool WriteUninstallEntry(const std::wstring& exePath, bool allUsers);

// The registered "UninstallString"; empty when there is none.
std::wstring RegisteredUninstallCommand(bool allUsers);

// The folder of the registered program; empty when none is registered.
std::wstring InstalledFolder(bool allUsers);

// Deletes the registration, but only when it names exePath; true when deleted.
bool DeleteUninstallEntryOf(const std::wstring& exePath, bool allUsers);

// "Software\...\Uninstall\Mnemora".
std::wstring UninstallKeyPath();
