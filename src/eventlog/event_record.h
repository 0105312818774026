#pragma once
// What Mnemora writes into the Windows Application log: one record per clean
// (from the command line, automatic or by hotkey) and per refused update.
// Portable: the shell hands the records to the system, tests to a recorder.
#include <cstdint>
#include <string>
#include <string_view>

#include "reclaim/memory_area.h"

// Event ids; the exe's message table (resources/events.mc) has one entry each.
inline constexpr uint32_t kEventCleanCommandLine = 1000;
inline constexpr uint32_t kEventCleanAutomatic = 1001;
inline constexpr uint32_t kEventCleanHotkey = 1002;
inline constexpr uint32_t kEventUpdateRefused = 1100;

enum class EventLevel { Information, Warning, Error };
enum class CleanTrigger { CommandLine, Automatic, Hotkey };

struct EventRecord {
    uint32_t id = 0;
    EventLevel level = EventLevel::Information;
    std::u16string text;  // the entry's whole text (the message's %1)
};

// Text ids of the headings.
inline constexpr int kTxtEventCommandLine = 663;
inline constexpr int kTxtEventAutomatic = 664;
inline constexpr int kTxtEventHotkey = 665;
inline constexpr int kTxtEventUpdateRefused = 666;

int EventHeadingText(CleanTrigger trigger);

// Information when every area was done, warning when some needed rights or
// are not supported, error when one failed. The text is the heading line,
// then the report's run-log lines.
EventRecord CleanEventRecord(CleanTrigger trigger, const CleanReport& report, std::u16string_view heading,
                             std::u16string_view reportText);

// A warning: the heading, then the reason the update was refused.
EventRecord UpdateRefusedRecord(std::u16string_view heading, std::u16string_view reason);

// The system keeps at most 31 839 characters per insertion string; longer
// texts are cut there.
inline constexpr size_t kMaxEventText = 31839;
