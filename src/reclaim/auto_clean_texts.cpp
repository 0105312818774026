/*
 * Builds the sentences for automatic cleaning by filling translated templates with formatted
 * figures. TextOf feeds the others, and Percent, Duration, Amount and BusyText supply the parts
 * that the line functions and BalloonText insert.
 */
#include "reclaim/auto_clean_texts.h"

#include "engine/mem_status.h"
#include "reclaim/clean_report_text.h"
#include "reclaim/tray_figure.h"

std::u16string TextOf(TextSource text, int id) {
    // A missing source or an unknown id gives an empty string, as constructing a u16string from a
    // null pointer is undefined.
    const char16_t* s = text ? text(id) : nullptr;
    return s ? std::u16string(s) : std::u16string();
}

std::u16string Percent(int value) { return SignedDecimal(value) + u" %"; }

std::u16string Duration(TextSource text, int64_t seconds) {
    if (seconds < 0) seconds = 0;
    // Negative times were raised to 0 above, so they read as zero seconds.
    if (seconds < 60) return SignedDecimal(seconds) + u" " + TextOf(text, kTextSecondsShort);
    // Adding 59 before dividing rounds up: 60 s gives 1 minute, 61 s gives 120 / 60 = 2.
    return SignedDecimal((seconds + 59) / 60) + u" " + TextOf(text, kTextMinutesShort);
}

std::u16string Amount(TextSource text, int64_t bytes) {
    if (bytes < 0) bytes = 0;
    // The shift drops the fraction of a MiB, so anything short of 1024 whole MiB is still shown in
    // MB.
    const uint64_t mb = static_cast<uint64_t>(bytes) >> 20;
    if (mb < 1024) return DecimalDigits(mb) + u" MB";
    // Rounds to the nearest tenth in integers, 512 being half the divisor: 1996 MiB gives 20472 /
    // 1024 = 19, shown as 1.9, and 2000 MiB gives 20, shown as 2.0.
    const uint64_t tenths = (mb * 10 + 512) / 1024;
    return DecimalDigits(tenths / 10) + TextOf(text, kTextDecimalSeparator) + DecimalDigits(tenths % 10) + u" GB";
}

std::u16string BusyText(TextSource text, const BusyReason& reason) {
    switch (reason.kind) {
    case BusyKind::FullScreen: return TextOf(text, kTextBusyFullScreen);
    case BusyKind::Direct3D: return TextOf(text, kTextBusyDirect3D);
    case BusyKind::Presentation: return TextOf(text, kTextBusyPresentation);
    case BusyKind::PausedProgram: return FillPlaceholders(TextOf(text, kTextBusyProgram), reason.program);
    // Not being busy has no text, so a line built from it gets an empty reason.
    case BusyKind::None: break;
    }
    return {};
}

std::u16string TriggerLine(TextSource text, int load, int threshold) {
    return FillPlaceholders(TextOf(text, kTextTriggerReached), Percent(load), Percent(threshold));
}

std::u16string BackOffLine(TextSource text, int64_t coolDownSeconds) {
    return FillPlaceholders(TextOf(text, kTextBackOff), Duration(text, coolDownSeconds));
}

std::u16string PostponedLine(TextSource text, AutoWork work, const BusyReason& reason) {
    return FillPlaceholders(TextOf(text, work == AutoWork::Clean ? kTextCleanPostponed : kTextPassPostponed),
                            BusyText(text, reason));
}

std::u16string PostponedRunsLine(TextSource text, int64_t waitedSeconds, const BusyReason& reason) {
    return FillPlaceholders(TextOf(text, kTextPostponedRuns), Duration(text, waitedSeconds), BusyText(text, reason));
}

std::u16string HotkeyCleanLine(TextSource text, std::u16string_view keys) {
    return FillPlaceholders(TextOf(text, kTextHotkeyClean), keys);
}

std::u16string HotkeyInvalidLine(TextSource text, std::u16string_view bad, std::u16string_view used) {
    return FillPlaceholders(TextOf(text, kTextHotkeyInvalid), bad, used);
}

std::u16string HotkeyTakenLine(TextSource text, std::u16string_view keys) {
    return FillPlaceholders(TextOf(text, kTextHotkeyTaken), keys);
}

std::u16string BalloonText(TextSource text, const CleanReport& report) {
    int64_t freed = 0;
    std::u16string areas;
    for (const CleanRow& row : report.rows) {
        // Rows with another status add neither their bytes nor their name.
        if (row.result.status != AreaStatus::Done) continue;
        // A negative figure must not reduce what other areas freed; its area is still named below.
        if (row.freedBytes > 0) freed += row.freedBytes;
        if (!areas.empty()) areas += u", ";
        std::u16string name = TextOf(text, AreaTextId(row.id));
        std::erase(name, u'&');  // a menu text's mnemonic mark
        // Without a translated name the area's short name stands in, widened character by
        // character, so the list has no gap.
        if (name.empty()) name.assign(AreaInfoOf(row.id).shortName.begin(), AreaInfoOf(row.id).shortName.end());
        areas += name;
    }
    return FillPlaceholders(TextOf(text, kTextBalloonFreed), Amount(text, freed), areas);
}
