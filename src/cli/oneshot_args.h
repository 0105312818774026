#pragma once
// The one-shot command line: "-clean", "-clean:LIST", "-json", "-report:FILE",
// "-wait-rebound" and "-help". Decided from the tokens alone, before the
// single-instance check, so a script's run never meets the running window.
#include <optional>
#include <string>
#include <string_view>

#include "memtest/memtest_patterns.h"
#include "reclaim/memory_area.h"

enum class OneShotCommand { None, Clean, Help, MemTest };

enum class OneShotError {
    None,
    UnknownOption,   // a token this mode does not know
    UnknownArea,     // a name in the "-clean:" list that is no area
    EmptyAreaList,   // "-clean:" with nothing after it, or only commas
    BadReportPath,   // "-report" without a file name
    TwoCommands,     // "-clean" and "-help", or "-clean" twice with different lists
    BadValue,        // a memory test size, set or pass count that is not one
};

// "-memtest[:MB]", "-set:quick|standard|full", "-passes:N" (1-100), "-stop-on-error".
struct MemTestLineOptions {
    uint64_t mb = 0;  // 0: the default size
    MemTestSet set = MemTestSet::Standard;
    unsigned passes = 1;
    bool stopOnError = false;
};

struct OneShotArgs {
    OneShotCommand command = OneShotCommand::None;
    std::optional<AreaMask> areas;  // absent: the choice in the settings
    bool json = false;
    bool waitRebound = false;
    std::optional<std::u16string> reportPath;
    MemTestLineOptions memtest;
    std::u16string iniPath;  // "-ini:" value, as in the window's run
    OneShotError error = OneShotError::None;
    std::u16string offending;  // the token or name the error is about
};

// True when the line's tokens hold "-clean" (with or without a list),
// "-memtest" (with or without a size) or "-help", any letter case. Only such lines leave the normal path.
bool IsOneShotLine(std::u16string_view commandLine);

// Reads a one-shot line. The existing tokens are accepted ("-ini:" is used,
// the others do nothing here: this mode never installs or starts a window);
// any other token is an error.
OneShotArgs ParseOneShot(std::u16string_view commandLine);

// "ws,filecache", "all", "default", any letter case; absent on an unknown or
// empty list (unknownName then holds the first bad name, empty for an empty list).
std::optional<AreaMask> ParseAreaArgument(std::u16string_view list, std::u16string* unknownName);

// Exit codes of the one-shot modes.
inline constexpr int kExitDone = 0;
inline constexpr int kExitPartly = 1;    // an area needs rights or is not supported; the rest done
inline constexpr int kExitBadArgs = 2;
inline constexpr int kExitFailure = 3;

// 0 when every row is done, 1 when the others are only refusals for rights
// or not supported, 3 when any row failed otherwise.
int CleanExitCode(const CleanReport& report);

// The memory test's bad arguments exit as memtester's invocation errors.
inline constexpr int kExitMemTestBadArgs = 1;
