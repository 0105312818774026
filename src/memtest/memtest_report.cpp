/*
 * Judges a finished run and renders it as text. MemTestVerdictOf reduces the area's state and the
 * result to one verdict, which both the exit code and the report build on. The report puts the
 * verdict first, then the run's figures, the error count per pattern and the recorded errors.
 * Every translated label passes through MemTestLabel, which falls back to the English table here.
 * Nothing is kept between calls.
 */
#include "memtest/memtest_report.h"

#include <cstdio>

namespace {

// English fallback for one label id. The ids 539 and 557 have no enumerator in MemTestText; the
// progress line asks for them by number.
struct Default {
    int id;
    const char16_t* text;
};
constexpr Default kDefaults[] = {
    {kTextMemTestTitle, u"Test memory"},
    {kTextMemTestNoErrors, u"No errors found"},
    {kTextMemTestErrorsFound, u"Errors found"},
    {kTextMemTestCancelled, u"Cancelled: the memory was not fully tested"},
    {kTextMemTestNotLocked, u"No errors, but the memory could not be locked in RAM: this does not prove it good"},
    {kTextMemTestNotAllocated, u"The memory could not be allocated: nothing was tested"},
    {kTextMemTestStoppedAtError, u"Stopped at the first error"},
    {kTextMemTestSeed, u"Seed"},
    {kTextMemTestThreads, u"Threads"},
    {kTextMemTestSize, u"Size (MB)"},
    {kTextMemTestElapsed, u"Elapsed (s)"},
    {kTextMemTestPassesDone, u"Passes completed"},
    {kTextMemTestFirstError, u"First error after (s)"},
    {kTextMemTestSet, u"Set"},
    {kTextMemTestErrorList, u"Errors"},
    {539, u"Pass"},
    {557, u"MB/s"},
};

std::u16string Ascii(const char* s) {
    std::u16string out;
    for (; *s; ++s) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s)));
    return out;
}

std::u16string Num(uint64_t v) { return Ascii(std::to_string(v).c_str()); }

std::u16string Seconds(uint64_t ns) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", ns / 1e9);
    return Ascii(buf);
}

}  // namespace

std::u16string MemHex(uint64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%016llx", static_cast<unsigned long long>(v));
    return Ascii(buf);
}

// The order of the checks sets the precedence: errors outrank a cancelled run, and a cancelled run
// outranks an unlocked one. With passesRequested at 0 the pass count cannot fall short, so only a
// cancel or zero finished passes counts as cut short.
MemVerdict MemTestVerdictOf(const MemTestArea& area, const MemTestResult& r) {
    if (area.testedBytes == 0) return MemVerdict::NotAllocated;
    if (r.errorCount > 0) return MemVerdict::Failed;
    if (r.cancelled || r.passesDone == 0 || (r.passesRequested && r.passesDone < r.passesRequested))
        return MemVerdict::Cancelled;
    if (!area.locked) return MemVerdict::NotLocked;
    return MemVerdict::Passed;
}

// The values are bits and add up: an unlocked area with errors in the stuck address pattern and in
// another one gives 1 | 2 | 4 = 7.
int MemTestExitCode(const MemTestArea& area, const MemTestResult& r) {
    int code = 0;
    if (area.testedBytes == 0 || !area.locked) code |= 1;
    for (size_t i = 0; i < kMemPatternCount; ++i)
        if (r.perPattern[i].errors) code |= static_cast<MemPattern>(i) == MemPattern::StuckAddress ? 2 : 4;
    // A cancelled run proves nothing: it is not a clean exit either.
    if (code == 0 && MemTestVerdictOf(area, r) != MemVerdict::Passed) code |= 1;
    return code;
}

// A null source, a null string and an empty string all lead to the English text; an id missing
// from the table as well gives an empty string.
std::u16string MemTestLabel(TextSource text, int id) {
    if (text)
        if (const char16_t* s = text(id); s && *s) return s;
    for (const Default& d : kDefaults)
        if (d.id == id) return d.text;
    return {};
}

std::u16string MemVerdictText(MemVerdict v, TextSource text) {
    switch (v) {
        case MemVerdict::Passed: return MemTestLabel(text, kTextMemTestNoErrors);
        case MemVerdict::Failed: return MemTestLabel(text, kTextMemTestErrorsFound);
        case MemVerdict::NotLocked: return MemTestLabel(text, kTextMemTestNotLocked);
        case MemVerdict::Cancelled: return MemTestLabel(text, kTextMemTestCancelled);
        case MemVerdict::NotAllocated: return MemTestLabel(text, kTextMemTestNotAllocated);
    }
    // Reached only for a value outside the enumerators. Without a default case, compilers that
    // check switches can point out a verdict added later.
    return {};
}

// The order of the fields has to match the column heading in MemTestReportText.
std::u16string MemTestErrorLine(const MemTestError& e) {
    return MemHex(e.offset) + u"  " + MemHex(e.expected) + u"  " + MemHex(e.actual) + u"  " + MemHex(e.mask) +
           u"  " + Ascii(MemPatternName(e.pattern)) + u"  " + Num(e.pass) + u"  " + Num(e.thread) + u"  " +
           Seconds(e.elapsedNs);
}

std::u16string MemTestReportText(const MemTestArea& area, const MemTestConfig& config, const MemTestResult& r,
                                 TextSource text) {
    const std::u16string nl = u"\r\n";
    auto label = [&](int id) { return MemTestLabel(text, id) + u": "; };
    const MemVerdict v = MemTestVerdictOf(area, r);
    std::u16string out = MemTestLabel(text, kTextMemTestTitle) + nl;
    out += MemVerdictText(v, text);
    if (v == MemVerdict::Failed) out += u": " + Num(r.errorCount);
    out += nl;
    if (r.stoppedAtError) out += MemTestLabel(text, kTextMemTestStoppedAtError) + nl;
    // A failed run that was also unlocked or cut short says so as well.
    if (v == MemVerdict::Failed && !area.locked) out += MemTestLabel(text, kTextMemTestNotLocked) + nl;
    // The shift by 20 counts units of 1,048,576 bytes and rounds down, so an area of 1.5 units
    // shows as 1.
    out += label(kTextMemTestSize) + Num(area.testedBytes >> 20) + u" / " + Num(area.requestedBytes >> 20) +
           (area.locked ? u"  locked" : u"  NOT LOCKED") + nl;
    out += label(kTextMemTestSet) + Ascii(config.patterns.empty() ? MemTestSetName(config.set) : "custom") + nl;
    out += label(kTextMemTestThreads) + Num(r.threads) + nl;
    out += label(kTextMemTestSeed) + MemHex(r.seed) + nl;
    out += label(kTextMemTestPassesDone) + Num(r.passesDone) + u" / " +
           (r.passesRequested ? Num(r.passesRequested) : std::u16string(u"-")) + nl;
    out += label(kTextMemTestElapsed) + Seconds(r.elapsedNs) + nl;
    if (r.hasFirstError) out += label(kTextMemTestFirstError) + Seconds(r.firstErrorNs) + nl;
    out += nl;
    // Counts are kept per pattern, not per list entry, so a pattern listed twice in a custom run
    // shows the same combined total on both lines.
    for (MemPattern p : r.patterns) {
        const MemPatternStats& s = r.perPattern[static_cast<size_t>(p)];
        std::u16string name = Ascii(MemPatternName(p));
        // Pads the name so the counts line up. resize would also cut a name longer than 22
        // characters; the longest now has 20.
        name.resize(22, u' ');
        out += u"  " + name + Num(s.errors) + nl;
    }
    if (!r.errors.empty()) {
        out += nl + label(kTextMemTestErrorList) + Num(r.errorCount);
        // Only a limited number of errors is recorded while all are counted: 1000 errors with 100
        // records print as "1000 (100)".
        if (r.errors.size() < r.errorCount) out += u" (" + Num(r.errors.size()) + u")";
        // Each hex word takes 18 characters plus two spaces, so the first four headings are padded
        // to 20.
        out += nl + u"  offset              expected            actual              bits                pattern  pass  thread  s" + nl;
        for (const MemTestError& e : r.errors) out += u"  " + MemTestErrorLine(e) + nl;
    }
    return out;
}
