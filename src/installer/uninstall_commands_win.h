#pragma once
// The main window's uninstall commands.
#include <string>

// 33203 / 33204: starts the registered program with "-?uninstall" (elevated
// for 33203); true when it started.
bool StartRegisteredUninstaller(const std::u16string& command, bool elevated);

// 44993: removes a copy that was never installed, after asking. True when the
// user agreed and the program is about to quit.
bool UninstallThisCopy();

// Text of the message when the copy cannot arrange its own removal.
inline constexpr int kTextCannotRemoveSelf = 360;
