#pragma once
// The unattended installer and uninstaller: no window, a message on the
// console where there is one, and an exit code (silent_install_args.h).
#include <functional>
#include <string>

#include "installer/silent_install_args.h"

// Runs the request; its exit code.
int RunSilent(const SilentRequest& request);

// Starts exe elevated with these parameters, waits and gives its exit code;
// kSilentNeedsElevation when the elevation was refused or could not start.
// Tests replace it (nullptr restores the system's).
using SilentElevator = std::function<int(const std::wstring& exe, const std::wstring& parameters)>;
void SetSilentElevator(SilentElevator elevator);
