/*
 * Carries a one-shot line from its text to an exit code. The settings are opened first, then
 * argument errors, help and a bad report path each end the run, and only then does the memory test
 * or the clean start. Both make one body, JSON or plain text, and send it either to the report
 * file or to standard output. The work itself goes through OneShotServices, so the order of steps
 * is kept here and the system calls behind it are not.
 */
#include "cli/oneshot_win.h"

#include <windows.h>

#include "cli/clean_json.h"
#include "cli/cli_texts.h"
#include "cli/console_out_win.h"
#include "cli/json_writer.h"
#include "cli/oneshot_args.h"
#include "cli/report_file_win.h"
#include "cli/usage_text.h"
#include "framework/wstr_win.h"
#include "lang/lang_archive.h"
#include "memtest/memtest_json.h"

namespace {

// A missing text becomes an empty one, because a string must not be built from a null pointer.
std::u16string Text(int id) {
    const char16_t* t = LangText(id);
    return t ? std::u16string(t) : std::u16string();
}

}  // namespace

std::u16string ProgramVersion() {
    // The archive's product line, "Mnemora 1.06".
    const char16_t* line = AppInfoText(19);
    std::u16string_view v = line ? line : u"";
    // Takes what follows the last space, "1.06" in the example. A line without a space is returned
    // whole, and a missing line gives an empty version.
    const size_t space = v.rfind(u' ');
    return std::u16string(space == std::u16string_view::npos ? v : v.substr(space + 1));
}

int RunOneShot(std::u16string_view commandLine, const OneShotServices& services) {
    const TextLookup text = Text;
    const OneShotArgs args = ParseOneShot(commandLine);
    // First, so every text is in the user's language.
    services.openSettings(args.iniPath);
    CConsoleOut out(CConsoleOut::Stream::Output);
    CConsoleOut err(CConsoleOut::Stream::Error);

    if (args.error != OneShotError::None) {
        // Errors go to the error stream, so a script that reads the output does not take them for
        // a report.
        err.Write(ArgumentErrorText(args, text) + u"\r\n" + UsageText(text));
        return args.command == OneShotCommand::MemTest ? kExitMemTestBadArgs : kExitBadArgs;
    }
    if (args.command == OneShotCommand::Help) {
        out.Write(UsageText(text));
        return kExitDone;
    }

    std::wstring reportPath;
    if (args.reportPath) {
        // Checked before the clean: a mistyped path must not cost a run.
        reportPath = ResolveReportPath(Ws(*args.reportPath));
        if (reportPath.empty() || !ReportFolderExists(reportPath)) {
            err.Write(Text(kTxtReportNotWritten) + u" " + *args.reportPath + u"\r\n\r\n" + UsageText(text));
            return args.command == OneShotCommand::MemTest ? kExitMemTestBadArgs : kExitBadArgs;
        }
    }

    if (args.command == OneShotCommand::MemTest) {
        const MemTestLineRun run = services.memTest(args.memtest);
        const std::string body = args.json ? MemTestReportJson(run.area, run.config, run.result, ProgramVersion())
                                           : Utf8(MemTestReportText(run.area, run.config, run.result, LangText));
        const int code = MemTestExitCode(run.area, run.result);
        if (args.reportPath) {
            if (WriteReportFile(reportPath, body) != ReportFileResult::Written) {
                err.Write(Text(kTxtReportNotWritten) + u" " + *args.reportPath + u"\r\n");
                // Setting the lowest bit keeps what the test found and rules out 0: a code of 0
                // becomes 1, and 4 becomes 5.
                return code | 1;
            }
        } else if (!out.WriteUtf8(body)) {
            return code | 1;
        }
        return code;
    }

    // The settings are asked only if the line named no areas; value_or would read them every time.
    const AreaMask areas = args.areas ? *args.areas : services.chosenAreas();
    const CleanReport report = services.clean(areas, args.waitRebound);
    // Needed for a JSON run as well, since the event log gets the plain text in both cases.
    const std::u16string lines = services.reportText(report);
    const std::string body = args.json ? CleanReportJson(report, ProgramVersion()) : Utf8(lines);
    // Logged before the report is written, so the event does not depend on that write.
    services.logEvent(report, lines);

    if (args.reportPath) {
        if (WriteReportFile(reportPath, body) != ReportFileResult::Written) {
            err.Write(Text(kTxtReportNotWritten) + u" " + *args.reportPath + u"\r\n");
            // The clean has been done by now, but a script waiting for the file gets the failure
            // code all the same.
            return kExitFailure;
        }
    } else if (!out.WriteUtf8(body)) {
        // A closed pipe loses the report; the script must know.
        return kExitFailure;
    }
    // The areas decide the code only once the report is delivered. Having no console and no
    // redirection counts as delivered.
    return CleanExitCode(report);
}
