/*
 * Writes a finished memory test as nested JSON objects: the version outside, and inside it the
 * verdict, settings, totals, one entry per pattern and one per listed error. Verdict and exit code
 * are both derived from the same area and result. Each Begin call needs its End call in reverse
 * order.
 */
#include "memtest/memtest_json.h"

#include "cli/json_writer.h"

namespace {

const char* VerdictName(MemVerdict v) {
    switch (v) {
        case MemVerdict::Passed: return "passed";
        case MemVerdict::Failed: return "failed";
        case MemVerdict::NotLocked: return "not-locked";
        case MemVerdict::Cancelled: return "cancelled";
        case MemVerdict::NotAllocated: return "not-allocated";
    }
    return "";
}

// As strings, 64-bit words keep every bit; many JSON readers hold numbers as doubles, exact only
// up to 2^53.
std::string Hex(uint64_t v) { return Utf8(MemHex(v)); }

}  // namespace

std::string MemTestReportJson(const MemTestArea& area, const MemTestConfig& config, const MemTestResult& r,
                              std::u16string_view version) {
    JsonWriter w;
    w.BeginObject();
    w.String("version", version);
    w.BeginObject("memtest");
    w.String("verdict", VerdictName(MemTestVerdictOf(area, r)));
    w.Int("exitCode", MemTestExitCode(area, r));
    // The shift gives whole MB and rounds down: 1572864 bytes become 1.
    w.Int("requestedMB", static_cast<int64_t>(area.requestedBytes >> 20));
    w.Int("testedMB", static_cast<int64_t>(area.testedBytes >> 20));
    w.Bool("locked", area.locked);
    // An explicit pattern list takes precedence over the set's name.
    w.String("set", config.patterns.empty() ? MemTestSetName(config.set) : "custom");
    w.Int("threads", r.threads);
    w.String("seed", Hex(r.seed));
    w.Int("passesRequested", r.passesRequested);
    w.Int("passesDone", r.passesDone);
    w.Bool("cancelled", r.cancelled);
    w.Bool("stoppedAtFirstError", r.stoppedAtError);
    w.Number("elapsedSeconds", r.elapsedNs / 1e9, 3);
    w.Int("errorCount", static_cast<int64_t>(r.errorCount));
    // Null tells "no error" apart from an error at 0 seconds.
    if (r.hasFirstError) w.Number("firstErrorSeconds", r.firstErrorNs / 1e9, 3);
    else w.Null("firstErrorSeconds");
    w.BeginArray("patterns");
    for (MemPattern p : r.patterns) {
        // The statistics are indexed by the pattern's enum value, not by its place in r.patterns.
        const MemPatternStats& s = r.perPattern[static_cast<size_t>(p)];
        w.BeginObject().String("name", MemPatternName(p)).Int("errors", static_cast<int64_t>(s.errors));
        w.Number("seconds", s.ns / 1e9, 3).EndObject();
    }
    w.EndArray();
    w.BeginArray("errors");
    for (const MemTestError& e : r.errors) {
        w.BeginObject().String("offset", Hex(e.offset)).String("expected", Hex(e.expected));
        w.String("actual", Hex(e.actual)).String("bits", Hex(e.mask)).String("pattern", MemPatternName(e.pattern));
        w.Int("pass", e.pass).Int("thread", e.thread).Number("seconds", e.elapsedNs / 1e9, 3).EndObject();
    }
    w.EndArray();
    w.EndObject();
    w.EndObject();
    return w.Text();
}
