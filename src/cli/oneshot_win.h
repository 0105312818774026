#pragma once
// The one-shot run of "-clean" and "-help": parses, runs, writes the report
// and returns the exit code. Never shows a window or a message box, never
// takes the instance mutex.
#include <functional>
#include <string>
#include <string_view>

#include "cli/oneshot_args.h"
#include "memtest/memtest_report.h"
#include "reclaim/memory_area.h"

// One memory test from the command line: what was tested and what was found.
struct MemTestLineRun {
    MemTestArea area;
    MemTestConfig config;
    MemTestResult result;
};

// What the run needs from the rest of the program; tests put their own here.
struct OneShotServices {
    // Finds the settings file as the window's run would ("-ini:" value or
    // empty) and takes the language from it.
    std::function<void(const std::u16string& iniArgument)> openSettings;
    // The settings' choice of areas.
    std::function<AreaMask()> chosenAreas;
    // Runs the areas; with waitRebound the report holds the rebound figure.
    std::function<CleanReport(AreaMask areas, bool waitRebound)> clean;
    // The run-log lines of a report, "\r\n" after each.
    std::function<std::u16string(const CleanReport&)> reportText;
    // One Application log entry for the finished clean.
    std::function<void(const CleanReport&, std::u16string_view text)> logEvent;
    // Takes, locks and tests the memory.
    std::function<MemTestLineRun(const MemTestLineOptions&)> memTest;
};

// The program's own services.
OneShotServices SystemOneShotServices();

// The whole run; the exit code of the one-shot modes.
int RunOneShot(std::u16string_view commandLine, const OneShotServices& services);

// The version the reports name, e.g. "1.06".
std::u16string ProgramVersion();
