#pragma once
// Removing a program file once its process has ended.
#include <string>
#include <vector>

struct SelfRemoval {
    std::wstring exe;                     // the program file, deleted once its process has ended
    std::vector<std::wstring> thenDelete; // deleted after it
    std::wstring scriptFolder;            // a private folder for the script
    std::wstring scriptBase;              // the script is named after this
    bool removeScriptFolder = false;      // the script folder goes too when empty
    bool elevated = false;                // schedule for the next restart instead of a script
};

// True when the removal is arranged: a hidden script started (its folder, when
// it goes too, recorded for the next start in case the script gives up), or for an
// elevated process every file marked for deletion at the next restart (no
// script runs with its rights). False when a path cannot be carried exactly
// by the script (nothing is written then) or nothing could be scheduled.
bool ScheduleSelfRemoval(const SelfRemoval& plan);

// Tries of the script to delete the program file, about a second apart.
inline constexpr int kSelfRemovalAttempts = 25;
