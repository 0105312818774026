#pragma once
// Installer decisions that need no system call: the folder text a user typed,
// the registered uninstall command and the folder it names, the folder
// proposals of the installer dialog, the dialog's title and language entries,
// and the files and shortcuts an installation makes.
#include <string>
#include <string_view>
#include <vector>

#include "framework/path_parts.h"
#include "settings/run_value.h"

inline constexpr char16_t kUninstallSwitch[] = u"-?uninstall";
inline constexpr char16_t kUninstallKeyPrefix[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// "/" becomes "\", every run of backslashes one backslash (a leading "\\" of
// a UNC path stays two), and a trailing backslash goes.
std::u16string CollapseFolderSeparators(std::u16string_view text);

// A folder the installer may use: drive-rooted with at least one folder below
// the root ("C:\x") or UNC with server and share ("\\server\share"); device
// paths ("\\?\", "\\.\") and relative forms are refused.
bool IsAcceptableInstallFolder(std::u16string_view folder);

// The uninstall registration's command: the program in double quotes, then
// " -?uninstall".
std::u16string UninstallCommandLine(std::u16string_view exePath);

// The folder of the program a stored uninstall command names (quoted or the
// older unquoted form, read as CommandProgramPath reads it), without a
// trailing backslash; empty when none.
std::u16string FolderOfCommand(std::u16string_view command, FileTest isFile = nullptr);

// The part of a path after its last backslash (ParentFolder, in
// framework/path_parts.h, gives the part before it).
std::u16string LeafName(std::u16string_view path);

enum class DriveKind { Unknown, NoRoot, Removable, Fixed, Remote, CdRom, RamDisk };
struct DriveInfo {
    std::u16string root;  // "C:\"
    DriveKind kind = DriveKind::Unknown;
};

struct FolderProposalInputs {
    std::u16string product;          // "Mnemora"
    std::u16string appDataFolder;    // without the product folder
    std::u16string programFiles;     // without the product folder
    std::u16string installedFolder;  // an earlier installation, may be empty
    std::vector<DriveInfo> drives;   // in the system's order
    bool admin = false;
    bool portable = false;
};

struct FolderProposals {
    std::vector<std::u16string> entries;  // the list, top to bottom
    int selected = -1;                    // index into entries
};

// The folder list of the installer dialog: the application-data entry, the
// program-files entry (administrators only), two entries per usable drive,
// and an earlier installation last; which one is selected.
FolderProposals ProposeFolders(const FolderProposalInputs& in);

// "Micro Install (Admin) - Mnemora 1.06" (or the uninstaller's prefix).
std::u16string InstallerTitle(std::u16string_view prefix, bool admin, std::u16string_view productLine);

// A language header "English name TAB own name" as a list entry, with the TAB
// shown as separator; empty when the header is too short to be a language.
std::u16string LanguageListEntry(std::u16string_view header, std::u16string_view separator);

// Text 217 with "%s" replaced by the file and each "\n" pair by a line feed,
// then two line feeds and the notice that the settings stay.
std::u16string OverwriteQuestion(std::u16string_view question, std::u16string_view file,
                                 std::u16string_view notice);

// The uninstall folder travels on the command line without spaces: "%" as
// "%25" and " " as "%20"; the reader turns them back.
std::u16string EncodeUninstallPath(std::u16string_view folder);
std::u16string DecodeUninstallPath(std::u16string_view text);

// Shell folders an installation puts shortcuts into (one column: this user's
// or all users').
struct ShellFolders {
    std::u16string desktop;
    std::u16string programs;
    std::u16string startMenu;
};

struct InstallChoices {
    std::u16string folder;  // already normalised and accepted
    std::u16string appDataFolder;
    bool desktopShortcut = false;
    bool startMenuShortcut = false;
    bool portable = false;
};

// Every file an installation writes.
struct InstallLayout {
    std::u16string exe;              // T
    std::u16string record;           // U
    std::u16string settingsFolder;   // S
    std::u16string settingsFile;     // I
    std::u16string desktopLink;      // empty when not made
    std::u16string uninstallLink;
    std::u16string programsFolder;   // empty for a portable installation
    std::u16string programsLink;     // empty for a portable installation
    std::u16string startMenuLink;    // empty when not made
};

InstallLayout MakeInstallLayout(std::u16string_view product, const InstallChoices& choices,
                                const ShellFolders& shell);
