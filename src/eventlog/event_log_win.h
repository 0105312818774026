#pragma once
// Writes the records into the Application log under the source "Mnemora"
// (RegisterEventSourceW/ReportEventW). Failures are silent: a missing log
// never stops a clean or an update check.
#include <string_view>

#include "eventlog/event_record.h"

// Where the records go; the system's log unless a test put its own here.
class IEventSink {
public:
    virtual ~IEventSink() = default;
    virtual void Write(const EventRecord& record) = 0;
};

// Tests only: nullptr puts the system's log back.
void SetEventSinkForTest(IEventSink* sink);

// One record for a finished clean; reportText is its run-log text.
void LogCleanEvent(CleanTrigger trigger, const CleanReport& report, std::u16string_view reportText);
// One record for a refused update and its reason as shown to the user.
void LogUpdateRefused(std::u16string_view reason);

// The system's log itself (what the seam stands for). True when ReportEventW accepted it.
bool ReportToSystemLog(const EventRecord& record);
