#pragma once
// A clean's report as the run log's lines, in the style of the working-set
// run's report: BEFORE, one row per chosen area (MB freed and milliseconds,
// or the reason it was not emptied), AFTER and the total; and the rebound
// line written 30 s later. Portable: the window, the console command and the
// tests share it. Lines carry no line breaks; the caller adds "\r\n".
#include <cstdint>
#include <string>
#include <vector>

#include "engine/text_source.h"
#include "reclaim/memory_area.h"

// Texts of the clean (menu and report).
enum CleanText : int {
    kTextCleanNow = 450,
    kTextMemoryAreas = 451,
    kTextFirstArea = 452,  // 452..459: the areas in AreaId order
    kTextCleanBefore = 460,
    kTextCleanAfter = 461,
    kTextFreeList = 462,
    kTextMemoryLists = 463,
    kTextNotReported = 464,
    kTextAreaFreed = 465,      // "%1 MB freed in %2 ms"
    kTextProcessCounts = 466,  // "%1 processes trimmed, %2 left alone"
    kTextVolumeCounts = 467,   // "%1 volumes flushed, %2 refused"
    kTextAreaFailed = 468,     // "not emptied: error %1"
    kTextCleanTotal = 469,     // "Total: %1 MB freed in %2 ms"
    kTextRebound = 470,        // "30 s later: %1 MB of the %2 MB freed are back in use"
    kTextNeedsAdmin = 471,     // menu mark of an area while not elevated
    kTextExclusionList = 472,  // menu item that opens the INI's folder
    kTextCleanRunning = 473,   // status line while a clean runs
};

int AreaTextId(AreaId id);

// Megabytes (MiB, truncated toward zero) with a thousands separator.
std::u16string GroupedMB(int64_t bytes, char16_t separator = u',');

// Every line of the report (the leading and closing separators included).
std::vector<std::u16string> CleanReportLines(const CleanReport& report, TextSource text, char16_t separator = u',');

// "30 s later: 412 MB of the 1,206 MB freed are back in use".
std::u16string ReboundLine(int64_t backBytes, int64_t freedBytes, TextSource text, char16_t separator = u',');

// The text with %1 and %2 replaced.
std::u16string FillText(std::u16string_view pattern, std::u16string_view first, std::u16string_view second = {});
