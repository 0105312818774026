#pragma once
// The uninstaller: stage 1 copies the installed program into a fresh private
// folder and starts the copy; stage 2 (the copy) shows dialog 194 and removes
// the installation, then itself.
#include <string>

// Stage 2 when the command line names the folder to uninstall, else stage 1.
int RunUninstaller();

// Stage 1; no window. False when nothing could be started.
bool StartUninstallCopy();

// Stage 1's copy of exe into a fresh private folder, held (folder and copy)
// until the copy has started with extraArgs before its folder argument.
bool StartHeldUninstallCopy(const std::wstring& exe, bool adminCopyName, const std::wstring& extraArgs, int show);

// The token an elevated first stage is restarted with, so it never asks twice.
inline constexpr wchar_t kElevatedStageToken[] = L"-?elevated";
