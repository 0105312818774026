/*
 * Turns finished cleans and refused updates into event records and sends them through one internal
 * function, which picks the test sink or the system's log. Headings come from the language
 * archive, and the portable record functions join them with the details. The event source is
 * registered for each record and released right after it. The two logging calls drop the result,
 * so their callers learn nothing of a failure.
 */
#include "eventlog/event_log_win.h"

#include <windows.h>

#include "framework/wstr_win.h"
#include "lang/lang_archive.h"

namespace {

// Borrowed, not owned: a test's sink must stay alive until another one or nullptr is set.
IEventSink* g_testSink = nullptr;

WORD TypeOf(EventLevel level) {
    switch (level) {
    case EventLevel::Information: return EVENTLOG_INFORMATION_TYPE;
    case EventLevel::Warning: return EVENTLOG_WARNING_TYPE;
    case EventLevel::Error: return EVENTLOG_ERROR_TYPE;
    }
    // Reached only by a value outside the enumerators, which is then written as information.
    return EVENTLOG_INFORMATION_TYPE;
}

class CEventSource {
public:
    CEventSource() : h_(RegisterEventSourceW(nullptr, L"Mnemora")) {}
    ~CEventSource() {
        if (h_) DeregisterEventSource(h_);
    }
    CEventSource(const CEventSource&) = delete;
    CEventSource& operator=(const CEventSource&) = delete;
    HANDLE Get() const { return h_; }

private:
    HANDLE h_;
};

void Write(const EventRecord& record) {
    if (g_testSink) g_testSink->Write(record);
    else ReportToSystemLog(record);
}

std::u16string Text(int id) {
    const char16_t* t = LangText(id);
    // A string cannot be built from a null pointer, so a missing text becomes an empty heading.
    return t ? std::u16string(t) : std::u16string();
}

}  // namespace

void SetEventSinkForTest(IEventSink* sink) { g_testSink = sink; }

bool ReportToSystemLog(const EventRecord& record) {
    CEventSource source;
    if (!source.Get()) return false;
    // Must live until ReportEventW returns, because the array below points into it.
    const std::wstring text = Ws(record.text);
    const wchar_t* strings[] = {text.c_str()};
    return ReportEventW(source.Get(), TypeOf(record.level), 0, record.id, nullptr, 1, 0, strings, nullptr) != FALSE;
}

void LogCleanEvent(CleanTrigger trigger, const CleanReport& report, std::u16string_view reportText) {
    Write(CleanEventRecord(trigger, report, Text(EventHeadingText(trigger)), reportText));
}

void LogUpdateRefused(std::u16string_view reason) {
    Write(UpdateRefusedRecord(Text(kTxtEventUpdateRefused), reason));
}
