/*
 * Builds the help text and the message for a bad argument as one string, without printing
 * anything. Translated words come through the lookup, while option names and syntax lines are
 * fixed here. Line ends each line, and Entry lays out a name and its explanation in two columns on
 * top of it. The list of areas is read from the area table, so it follows that table without a
 * change here.
 */
#include "cli/usage_text.h"

#include "cli/cli_texts.h"

namespace {

// Counted from the start of the line, the two leading blanks included.
constexpr size_t kNameColumn = 18;

void Line(std::u16string& out, std::u16string_view s) {
    out += s;
    out += u"\r\n";
}

void Entry(std::u16string& out, std::u16string_view name, std::u16string_view what) {
    std::u16string line = u"  ";
    line += name;
    // Without an explanation the line ends at the name, with no padding behind it.
    if (what.empty()) return Line(out, line);
    // "  -clean" is 8 characters long and gets 10 blanks, "  -stop-on-error" is 16 and gets 2. A
    // name that reaches the column still gets one blank, and the test keeps the unsigned
    // subtraction from wrapping.
    line.append(line.size() < kNameColumn ? kNameColumn - line.size() : 1, u' ');
    line += what;
    Line(out, line);
}

}  // namespace

std::u16string UsageText(const TextLookup& text) {
    std::u16string out;
    Line(out, text(kTxtUsage));
    Line(out, u"  Mnemora.exe -clean[:AREAS] [-json] [-report:FILE] [-wait-rebound] [-ini:FILE]");
    Line(out, u"  Mnemora.exe -memtest[:MB] [-set:quick|standard|full] [-passes:N] [-stop-on-error] [-json] [-report:FILE]");
    Line(out, u"  Mnemora.exe -help");
    Line(out, u"");
    Entry(out, u"-clean", text(kTxtUsageClean));
    Entry(out, u"-clean:AREAS", text(kTxtUsageAreas));
    Entry(out, u"-json", text(kTxtUsageJson));
    Entry(out, u"-report:FILE", text(kTxtUsageReport));
    Entry(out, u"-wait-rebound", text(kTxtUsageRebound));
    Entry(out, u"-ini:FILE", text(kTxtUsageIni));
    Entry(out, u"-help", text(kTxtUsageHelp));
    Entry(out, u"-memtest[:MB]", text(kTxtUsageMemTest));
    Entry(out, u"-set:SET", text(kTxtUsageMemTestSet));
    Entry(out, u"-passes:N", text(kTxtUsageMemTestPasses));
    Entry(out, u"-stop-on-error", text(kTxtUsageMemTestStop));
    Line(out, u"");
    Line(out, text(kTxtAreasHeading));
    for (const AreaInfo& a : AllAreas()) {
        std::u16string notes;
        if (a.defaultOn) notes += text(kTxtAreaDefault);
        if (a.needsAdmin) {
            // The separator is needed only when the default note came first, so an area with one
            // note shows no stray comma.
            if (!notes.empty()) notes += u", ";
            notes += text(kTxtAreaNeedsAdmin);
        }
        // Widens the name character by character, which is right for ASCII names only.
        Entry(out, std::u16string(a.shortName.begin(), a.shortName.end()), notes);
    }
    Entry(out, u"all", u"");
    Entry(out, u"default", u"");
    Line(out, u"");
    Line(out, text(kTxtExitCodes));
    Entry(out, u"0", text(kTxtExitDone));
    Entry(out, u"1", text(kTxtExitPartly));
    Entry(out, u"2", text(kTxtExitBadArgs));
    Entry(out, u"3", text(kTxtExitFailure));
    Line(out, u"");
    // Lists only the codes whose meaning differs for a memory test or that the list above lacks.
    Line(out, text(kTxtMemTestExitCodes));
    Entry(out, u"1", text(kTxtMemTestExit1));
    Entry(out, u"2", text(kTxtMemTestExit2));
    Entry(out, u"4", text(kTxtMemTestExit4));
    return out;
}

std::u16string ArgumentErrorText(const OneShotArgs& args, const TextLookup& text) {
    // Each error case must set an id; one left out of the switch would look up text 0.
    int id = 0;
    switch (args.error) {
    case OneShotError::None: return {};
    case OneShotError::UnknownOption: id = kTxtUnknownOption; break;
    case OneShotError::UnknownArea: id = kTxtUnknownArea; break;
    case OneShotError::EmptyAreaList: id = kTxtEmptyAreaList; break;
    case OneShotError::BadReportPath: id = kTxtBadReportPath; break;
    case OneShotError::TwoCommands: id = kTxtTwoCommands; break;
    case OneShotError::BadValue: id = kTxtBadMemTestValue; break;
    }
    return text(id) + u" " + args.offending + u"\r\n";
}
