#pragma once
// Pure start-up decisions: which mode the process runs in, what the command
// line's tokens set, and whether the main window starts hidden.
#include <string>
#include <string_view>

#include "app/app_state.h"

// Whole-line markers, compared exactly and case-sensitively.
inline constexpr char16_t kAutoupdateServiceMarker[] = u"AutoupdateService_2020";
inline constexpr char16_t kRestartMarker[] = u"RESTART_LOOMWISE_2018";
inline constexpr char16_t kMiniBrowserMarker[] = u"MINI_BROWSER";

enum class StartMode {
    UpdateHandover,     // the exe is a downloaded update
    AutoupdateService,  // ends with exit code 1
    Restart,            // mutex created without the single-instance check
    MiniBrowser,        // no mutex, no main dialog
    OneShot,            // "-clean" or "-help": no mutex, no window, no installer
    Normal,             // single-instance check, tokens, installer modes
};

enum class InstallerRun { None, Installer, Uninstaller, PortableInstaller };

// The part after the last backslash.
std::u16string_view ExeFileName(std::u16string_view modulePath);

// Mode before the single-instance check, from the exe's file name and the whole line.
// The restart marker may be followed by a space and further tokens (the settings
// file of the old instance); the other markers must stand alone.
StartMode DecideStartMode(std::u16string_view commandLine, std::u16string_view exeFileName);

// Parameters a restart passes: the marker, then the "-ini:" file of this run when there is one.
std::u16string RestartParameters(std::u16string_view iniArgument);

// On a restart line, takes the "-ini:" value after the marker into `state`;
// nothing else of the line is read.
void ApplyRestartTokens(std::u16string_view commandLine, AppState& state);

// Reads the normal path's tokens into `state` (nothing for an empty line).
void ApplyCommandTokens(std::u16string_view commandLine, AppState& state);

// Installer modes from the exe's file name, unless a token already chose
// installing or uninstalling.
void ApplyInstallerFileName(std::u16string_view exeFileName, AppState& state);

// Which installer mode runs: installer before uninstaller before portable installer.
InstallerRun ChooseInstallerRun(const AppState& state);

// True when the main window must stay hidden at start.
bool StartsHidden(std::u16string_view commandLine, bool startToTrayToken);
