/*
 * Builds the event records from plain values, with no system call. The trigger selects the heading
 * and the event id, the clean's exit code selects the level, and one helper joins heading and
 * details and limits their length.
 */
#include "eventlog/event_record.h"

#include "cli/oneshot_args.h"

namespace {

std::u16string Joined(std::u16string_view heading, std::u16string_view body) {
    std::u16string text(heading);
    // Without details the heading stands alone, with no line break after it.
    if (!body.empty()) {
        text += u"\r\n";
        text += body;
    }
    // The limit covers heading, line break and body together: 20 + 2 + 31839 characters are 22 too
    // many, and the body loses its last 22.
    if (text.size() > kMaxEventText) text.resize(kMaxEventText);
    return text;
}

}  // namespace

int EventHeadingText(CleanTrigger trigger) {
    switch (trigger) {
    case CleanTrigger::CommandLine: return kTxtEventCommandLine;
    case CleanTrigger::Automatic: return kTxtEventAutomatic;
    case CleanTrigger::Hotkey: return kTxtEventHotkey;
    }
    return kTxtEventCommandLine;
}

EventRecord CleanEventRecord(CleanTrigger trigger, const CleanReport& report, std::u16string_view heading,
                             std::u16string_view reportText) {
    EventRecord r;
    switch (trigger) {
    case CleanTrigger::CommandLine: r.id = kEventCleanCommandLine; break;
    case CleanTrigger::Automatic: r.id = kEventCleanAutomatic; break;
    case CleanTrigger::Hotkey: r.id = kEventCleanHotkey; break;
    }
    switch (CleanExitCode(report)) {
    case kExitDone: r.level = EventLevel::Information; break;
    case kExitPartly: r.level = EventLevel::Warning; break;
    // Any exit code other than the two above counts as an error, including codes added later.
    default: r.level = EventLevel::Error; break;
    }
    r.text = Joined(heading, reportText);
    return r;
}

EventRecord UpdateRefusedRecord(std::u16string_view heading, std::u16string_view reason) {
    return {kEventUpdateRefused, EventLevel::Warning, Joined(heading, reason)};
}
