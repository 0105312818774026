/*
 * Turns a finished CleanReport into plain text lines, without any system call. CleanReportLines
 * sets the order: Figures writes the block before and the block after, RowText one line per area
 * between them. Wording comes from the TextSource by id, and FillText puts the numbers into it, so
 * a translation may place %1 and %2 where it likes.
 */
#include "reclaim/clean_report_text.h"

#include <cmath>

#include "engine/mem_status.h"
#include "engine/working_set_run.h"
#include "reclaim/clean_rebound.h"

namespace {

// A missing source or an unknown id gives an empty string, so the report still has its lines, only
// without that wording.
std::u16string Text(TextSource text, int id) {
    const char16_t* s = text ? text(id) : nullptr;
    return s ? std::u16string(s) : std::u16string();
}

std::u16string Grouped(uint64_t value, char16_t separator) {
    const std::u16string digits = DecimalDigits(value);
    std::u16string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in wherever a multiple of three digits is left: in 1206 that is before
        // the 2, giving 1,206. The test for i > 0 keeps 412 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return out;
}

std::u16string Milliseconds(double ms) {
    // Written as a negated test so that NaN ends here too, along with zero and negative times;
    // none of them may reach the unsigned cast.
    if (!(ms > 0)) return u"0";
    return DecimalDigits(static_cast<uint64_t>(std::llround(ms)));
}

std::u16string Hex(uint32_t code) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string out = u"0x";
    // Takes four bits at a time from the top, always eight digits: 5 becomes 0x00000005.
    for (int shift = 28; shift >= 0; shift -= 4) out += kDigits[(code >> shift) & 0xF];
    return out;
}

std::u16string Labelled(TextSource text, int label, std::u16string_view value) {
    std::u16string line = Text(text, label);
    line += u": ";
    line += value;
    return line;
}

void Figures(std::vector<std::u16string>& lines, const CleanFigures& f, TextSource text, char16_t sep) {
    std::u16string mb(1, u' ');
    mb += Text(text, kTextMB);
    lines.push_back(Labelled(text, kTextAvailable, GroupedMB(static_cast<int64_t>(f.availPhysBytes), sep) + mb));
    // One line stands in for the three list figures, so zeros are not shown as if they had been
    // measured.
    if (!f.lists.reported) {
        lines.push_back(Labelled(text, kTextMemoryLists, Text(text, kTextNotReported)));
        return;
    }
    lines.push_back(Labelled(text, AreaTextId(AreaId::StandbyList),
                             GroupedMB(static_cast<int64_t>(f.lists.standbyBytes), sep) + mb));
    lines.push_back(Labelled(text, AreaTextId(AreaId::ModifiedList),
                             GroupedMB(static_cast<int64_t>(f.lists.modifiedBytes), sep) + mb));
    lines.push_back(Labelled(text, kTextFreeList, GroupedMB(static_cast<int64_t>(f.lists.freeBytes), sep) + mb));
}

std::u16string RowText(const CleanRow& row, TextSource text, char16_t sep) {
    const AreaResult& r = row.result;
    std::u16string value;
    switch (r.status) {
    case AreaStatus::Done:
        value = FillText(Text(text, kTextAreaFreed), GroupedMB(row.freedBytes, sep), Milliseconds(r.ms));
        // What items and skipped count depends on the area, processes for one and volumes for the
        // other, so the wording is chosen by area.
        if (row.id == AreaId::WorkingSets || row.id == AreaId::ModifiedFileCache) {
            const int counts = row.id == AreaId::WorkingSets ? kTextProcessCounts : kTextVolumeCounts;
            value += u" (";
            value += FillText(Text(text, counts), DecimalDigits(r.items), DecimalDigits(r.skipped));
            value += u")";
        }
        break;
    case AreaStatus::NotPermitted: value = Text(text, kTextStandbyNotPermitted); break;
    case AreaStatus::NotSupported: value = Text(text, kTextStandbyNotAvailable); break;
    case AreaStatus::Failed: value = FillText(Text(text, kTextAreaFailed), Hex(r.code)); break;
    }
    return Labelled(text, AreaTextId(row.id), value);
}

}  // namespace

// Plain addition, so the text ids must stay in AreaId order: the area with value 2 has text 454.
int AreaTextId(AreaId id) { return kTextFirstArea + static_cast<int>(id); }

std::u16string GroupedMB(int64_t bytes, char16_t separator) {
    constexpr int64_t kMiB = 1024 * 1024;
    const int64_t mb = bytes / kMiB;  // toward zero
    std::u16string out;
    // The sign is taken after the division: minus half a megabyte truncates to 0 and prints as 0,
    // not -0.
    if (mb < 0) out += u'-';
    out += Grouped(static_cast<uint64_t>(mb < 0 ? -mb : mb), separator);
    return out;
}

std::u16string FillText(std::u16string_view pattern, std::u16string_view first, std::u16string_view second) {
    std::u16string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // One pass over the pattern: inserted text is not searched again, and a % without 1 or 2
        // after it is copied as it stands.
        if (pattern[i] == u'%' && i + 1 < pattern.size() && (pattern[i + 1] == u'1' || pattern[i + 1] == u'2')) {
            out += pattern[i + 1] == u'1' ? first : second;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

std::vector<std::u16string> CleanReportLines(const CleanReport& report, TextSource text, char16_t sep) {
    std::vector<std::u16string> lines;
    const std::u16string separator(ReportSeparator());
    lines.push_back(separator);
    lines.push_back(Text(text, kTextCleanBefore));
    Figures(lines, report.before, text, sep);
    lines.emplace_back();
    for (const CleanRow& row : report.rows) lines.push_back(RowText(row, text, sep));
    lines.emplace_back();
    lines.push_back(Text(text, kTextCleanAfter));
    Figures(lines, report.after, text, sep);
    lines.push_back(separator);
    // The total compares the figures around the whole clean and is not the sum of the rows, so the
    // two may differ.
    lines.push_back(FillText(Text(text, kTextCleanTotal), GroupedMB(TotalFreedBytes(report), sep),
                             Milliseconds(report.totalMs)));
    lines.push_back(separator);
    return lines;
}

std::u16string ReboundLine(int64_t backBytes, int64_t freedBytes, TextSource text, char16_t sep) {
    return FillText(Text(text, kTextRebound), GroupedMB(backBytes, sep), GroupedMB(freedBytes, sep));
}
