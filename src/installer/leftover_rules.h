#pragma once
// Which folders in the temporary folder are this program's own leftovers:
// private folders (uninstaller copies, their scripts, the browser hand-over
// file, update downloads) whose removal did not finish.
#include <cstdint>
#include <string_view>
#include <vector>

// Whether a folder name has the form of the private folders: "Mnemora-" and
// 24 lower-case hexadecimal digits.
bool IsPrivateFolderName(std::u16string_view name);

struct LeftoverEntry {
    std::u16string_view name;
    bool plainFile = false;  // a file, neither a folder nor a link of any kind
};

// A file name this program writes into a private folder (any letter case):
// "<product>_away_with_it.exe", "<product>_Uninstall.exe",
// "<product>_Autoupdate.exe", "tallowmere_tmp_link.url", or a script name as
// SelfDeleteScriptName gives it.
bool IsOwnLeftoverFile(std::u16string_view name, std::u16string_view product);

// One day: younger folders may still be in use (the browser reads the
// hand-over file after the uninstaller has gone).
inline constexpr int64_t kLeftoverAgeSeconds = 24 * 60 * 60;

// Whether a folder found directly in the temporary folder may be removed: its
// name has the private folders' random form, it is no link, every entry is a
// plain file we write, and it is older than a day or was recorded by the
// program that left it.
bool IsRemovableLeftover(std::u16string_view folderName, bool folderIsLink, int64_t ageSeconds,
                         const std::vector<LeftoverEntry>& entries, std::u16string_view product, bool recorded);
