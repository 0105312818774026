/*
 * Turns one finished clean into a single JSON object: the run's own values, then a row for each
 * area, then the memory figures before and after. Byte counts are divided down to MB with one
 * decimal, and a value that was not measured is written as null, so a script finds the same keys
 * in each document. The exit code inside comes from CleanExitCode and so speaks of the areas
 * alone, not of whether the report could be written.
 */
#include "cli/clean_json.h"

#include "cli/json_writer.h"
#include "cli/oneshot_args.h"

namespace {

// Binary megabytes of 1,048,576 bytes: 1,572,864 bytes are written as 1.5.
constexpr double kMB = 1024.0 * 1024.0;

void Figures(JsonWriter& w, std::string_view key, const CleanFigures& f) {
    w.BeginObject(key);
    w.Number("totalMB", static_cast<double>(f.totalPhysBytes) / kMB, 1);
    w.Number("availMB", static_cast<double>(f.availPhysBytes) / kMB, 1);
    if (f.lists.reported) {
        w.Number("standbyMB", static_cast<double>(f.lists.standbyBytes) / kMB, 1);
        w.Number("modifiedMB", static_cast<double>(f.lists.modifiedBytes) / kMB, 1);
        w.Number("freeMB", static_cast<double>(f.lists.freeBytes) / kMB, 1);
    } else {
        // Null keeps "not reported" apart from a list that really holds 0 MB.
        w.Null("standbyMB").Null("modifiedMB").Null("freeMB");
    }
    w.EndObject();
}

}  // namespace

std::string_view AreaStatusName(AreaStatus status) {
    switch (status) {
    case AreaStatus::Done: return "done";
    case AreaStatus::NotPermitted: return "not-permitted";
    case AreaStatus::NotSupported: return "not-supported";
    case AreaStatus::Failed: return "failed";
    }
    // Reached only by a value outside the enumeration, which then reads as a failure and not as a
    // success.
    return "failed";
}

std::string CleanReportJson(const CleanReport& report, std::u16string_view version) {
    JsonWriter w;
    w.BeginObject();
    w.String("version", version);
    w.Bool("elevated", report.elevated);
    w.Int("exitCode", CleanExitCode(report));
    w.Number("totalMs", report.totalMs, 1);
    w.BeginArray("areas");
    for (const CleanRow& row : report.rows) {
        w.BeginObject();
        w.String("name", AreaInfoOf(row.id).shortName);
        w.String("status", AreaStatusName(row.result.status));
        w.Number("mbFreed", static_cast<double>(row.freedBytes) / kMB, 1);
        w.Number("ms", row.result.ms, 1);
        w.Int("code", row.result.code);
        w.EndObject();
    }
    w.EndArray();
    Figures(w, "before", report.before);
    Figures(w, "after", report.after);
    // A measured rebound of zero is written as 0.0, so it stays distinct from a run that did not
    // wait.
    if (report.reboundBytes) w.Number("reboundMB", static_cast<double>(*report.reboundBytes) / kMB, 1);
    else w.Null("reboundMB");
    w.EndObject();
    return w.Text();
}
