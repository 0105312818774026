#pragma once
// "Start with Windows as administrator": a scheduled task that starts this
// copy at the user's logon with the highest rights, without the consent
// prompt the Run value would meet. Portable: the task's name and contents and
// the rule for which task is ours.
#include <string>
#include <string_view>

// What the program registers and reads back.
struct LogonTaskDefinition {
    std::u16string userId;         // "DOMAIN\user"; the trigger's and the principal's user
    std::u16string path;           // the exe, in double quotes
    std::u16string arguments;      // "-bg"
    std::u16string workingFolder;  // the exe's folder
    bool logonTrigger = false;     // the only trigger is this user's logon
    bool highestRunLevel = false;
    bool interactiveToken = false;
    bool runsOnBatteries = false;  // neither held back nor stopped on batteries
    bool noTimeLimit = false;      // execution time limit PT0S

    bool operator==(const LogonTaskDefinition&) const = default;
};

inline constexpr char16_t kLogonTaskArguments[] = u"-bg";

// "Mnemora (user)": one task per product and user in the root folder; the
// characters a task name may not hold become "_".
std::u16string LogonTaskName(std::u16string_view product, std::u16string_view userId);

// The definition for this exe and user.
LogonTaskDefinition MakeLogonTask(std::u16string_view exePath, std::u16string_view userId);

// The path with surrounding quotes (and blanks) removed.
std::u16string_view UnquotedPath(std::u16string_view path);

// True when the task's action starts exactly this exe (letter case aside):
// only such a task is ours to delete.
bool TaskStartsExe(std::u16string_view actionPath, std::u16string_view exePath);
