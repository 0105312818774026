// The one-shot run's services with the real program: the settings file, the
// clean of the reclaim code, its run-log text and the Application log.
#include <windows.h>

#include "app/app_state.h"
#include "cli/oneshot_win.h"
#include "eventlog/event_log_win.h"
#include "framework/wstr_win.h"
#include "lang/lang_archive.h"
#include "mainwnd/clean_command_win.h"
#include "memtest/memtest_memory_win.h"
#include "reclaim/clean_options.h"
#include "reclaim/clean_rebound.h"
#include "reclaim/clean_report_text.h"
#include "reclaim/clean_run_win.h"
#include "settings/ini_settings_win.h"
#include "settings/setting_keys.h"

namespace {

struct CleanChoice {
    AreaMask areas = 0;
    CleanOptions options;
};

// "[Clean]" read the way the window reads it.
CleanChoice ChoiceInSettings() {
    // A fresh object is loaded at each call, so the choice is that of the settings file in force
    // at the moment. That is why openSettings has to run first.
    CCleanCommand command;
    command.Load();
    return {command.Areas(), command.Options()};
}

uint64_t AvailableNow() {
    MEMORYSTATUSEX ms{};
    // The call fails unless the structure's size is filled in beforehand.
    ms.dwLength = sizeof(ms);
    return GlobalMemoryStatusEx(&ms) ? ms.ullAvailPhys : 0;
}

}  // namespace

// The functions capture nothing and so may be called long after this one has returned. RunOneShot
// calls openSettings first. After that comes either memTest alone or, for a clean, chosenAreas if
// the line named no areas, then clean, reportText and logEvent.
OneShotServices SystemOneShotServices() {
    OneShotServices s;
    s.memTest = [](const MemTestLineOptions& o) {
        MemTestLineRun run;
        run.config.set = o.set;
        run.config.passes = o.passes;
        run.config.stopAtFirstError = o.stopOnError;
        const uint64_t mb = MemTestClampMB(o.mb, QueryMemTestRoom());
        // Keeps the size as typed, even when the clamp made the test smaller, so the report can
        // show both. Without a typed size, the clamped one counts as requested.
        run.area.requestedBytes = (o.mb ? o.mb : mb) * kMemTestMiB;
        // Filled in before the early returns, so a run that got no memory still tells how many
        // passes were asked for. A real run replaces the whole result.
        run.result.passesRequested = o.passes;
        if (mb == 0) return run;
        CMemTestMemory memory(mb * kMemTestMiB);
        run.area.testedBytes = memory.Words() ? memory.Bytes() : 0;
        run.area.locked = memory.Locked();
        if (!memory.Words()) return run;
        CKeepTesting awake;
        CMemTestControl control;
        run.result = RunMemTest(memory.Words(), memory.WordCount(), run.config, control);
        return run;
    };
    s.openSettings = [](const std::u16string& iniArgument) {
        // The same file the window's run would use with this line.
        App().IniPath = AbsoluteIniArgument(iniArgument);
        // The path must be set before this call, and the language is read only after it, with the
        // current language as the fallback.
        CIniSettings::Init();
        SetLangIndex(CIniSettings::ReadProgramInt(W(kKeyLanguage), LangIndex()));
    };
    s.chosenAreas = [] { return ChoiceInSettings().areas; };
    s.clean = [](AreaMask areas, bool waitRebound) {
        // The options come from the settings even when the areas were named on the command line.
        CleanReport report = RunClean(areas, ChoiceInSettings().options);
        if (waitRebound) {
            Sleep(kReboundDelayMs);
            // An absent result is stored as 0, so after a wait the report holds a number. It lacks
            // one only when no wait was asked for.
            if (auto back = ReboundBytes(report, AvailableNow())) report.reboundBytes = *back;
            else report.reboundBytes = 0;
        }
        return report;
    };
    s.reportText = [](const CleanReport& report) {
        std::u16string text;
        for (const std::u16string& line : CleanReportLines(report, LangText)) text += line + u"\r\n";
        if (report.reboundBytes)
            text += ReboundLine(*report.reboundBytes, TotalFreedBytes(report), LangText) + u"\r\n";
        return text;
    };
    s.logEvent = [](const CleanReport& report, std::u16string_view text) {
        LogCleanEvent(CleanTrigger::CommandLine, report, text);
    };
    return s;
}
