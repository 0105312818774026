#pragma once
// The unattended form of the installer and uninstaller: "-silent" with the
// installer's choices as options, for deployment tools and package managers.
// Command lines without "-silent" are never read here.
#include <string>
#include <string_view>

#include "app/startup_mode.h"

// Exit codes of an unattended run.
inline constexpr int kSilentDone = 0;
inline constexpr int kSilentFailed = 1;
inline constexpr int kSilentBadArguments = 2;
inline constexpr int kSilentNeedsElevation = 3;

enum class SilentAction { Install, Uninstall };

// Why a line is refused; each has a text of its own (ids 602-607).
enum class SilentError {
    None,
    UnknownOption,    // the option is the argument
    OptionWithValue,  // the option is the argument
    Folder,           // not a full path, empty, or given twice
    PortableForAll,
    UninstallChoice,  // install choices on an uninstall line
    NoInstallerMode,
};

struct SilentRequest {
    SilentAction action = SilentAction::Install;
    std::u16string folder;  // empty: the folder the dialog would propose
    bool forAll = false;    // all users: needs elevation
    bool desktop = false;
    bool startMenu = false;
    bool autostart = false;
    bool portable = false;
    bool noElevate = false;  // fail with kSilentNeedsElevation instead of asking
    SilentError error = SilentError::None;  // not None: bad arguments
    std::u16string errorOption;              // the option it is about, when there is one
};

// True when the line has a "-silent" token (any letter case).
bool IsSilentLine(std::u16string_view commandLine);

// The installer mode of a "-silent" line, from its tokens and the exe's name
// as start-up decides it; None for any other line (start-up then goes on as
// always).
InstallerRun SilentInstallerRun(std::u16string_view commandLine, std::u16string_view exeFileName);

// The unattended request of a line that IsSilentLine accepts; `run` is the
// installer mode start-up chose (tokens or the exe's name).
SilentRequest ParseSilentRequest(std::u16string_view commandLine, InstallerRun run);

// The parameters that repeat `r` in an elevated process (quoted folder).
std::u16string SilentParameters(const SilentRequest& r);

// The uninstall registration's quiet form: the quoted program, then the switches.
std::u16string QuietUninstallCommandLine(std::u16string_view exePath);
