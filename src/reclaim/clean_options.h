#pragma once
// What the user chose for a clean, and how it is kept in the INI's own
// section "[Clean]". Portable: the shell reads the raw strings and hands
// them here, so damaged values fall back to defaults in one tested place.
//
//   [Clean]
//   Areas=ws,filecache,standby0,combined,registry   short names; "none" for no area
//   Exclude=game.exe;obs64.exe                       never trimmed (file names, any case)
//   BatchSize=16                                     processes trimmed between two pauses
//   BatchPauseMs=5                                   the pause
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reclaim/memory_area.h"

inline constexpr char16_t kIniSectionClean[] = u"Clean";
inline constexpr char16_t kKeyCleanAreas[] = u"Areas";
inline constexpr char16_t kKeyCleanExclude[] = u"Exclude";
inline constexpr char16_t kKeyCleanBatchSize[] = u"BatchSize";
inline constexpr char16_t kKeyCleanBatchPause[] = u"BatchPauseMs";

inline constexpr uint32_t kDefaultBatchSize = 16;
inline constexpr uint32_t kMaxBatchSize = 1024;
inline constexpr uint32_t kDefaultBatchPauseMs = 5;
inline constexpr uint32_t kMaxBatchPauseMs = 200;

struct CleanOptions {
    // File names of programs never trimmed, as written (compared case-insensitively).
    std::vector<std::u16string> excludedNames;
    // The process of the foreground window is left alone.
    bool skipForeground = true;
    uint32_t batchSize = kDefaultBatchSize;
    uint32_t batchPauseMs = kDefaultBatchPauseMs;
};

// "Areas": absent (nullopt) or empty gives the default choice; "none" no
// area; otherwise the known short names (any case, separated by commas,
// semicolons or blanks). A value naming no known area is damaged and gives
// the default choice, too.
AreaMask ParseAreaList(std::optional<std::u16string_view> value);
// The value written back: short names in area order, "none" for no area.
std::u16string AreaListText(AreaMask areas);

// "Exclude": names separated by semicolons or commas; blanks and quotes
// around each are dropped, empty items skipped, folders cut off.
std::vector<std::u16string> ParseExclusionList(std::u16string_view value);

// A count in [lo, hi] from its decimal text; fallback when absent, not a
// number or out of range.
uint32_t ParseBoundedCount(std::optional<std::u16string_view> value, uint32_t lo, uint32_t hi, uint32_t fallback);

// Case-insensitive (ASCII and Latin-1 letters) comparison of file names.
bool SameFileName(std::u16string_view a, std::u16string_view b);
