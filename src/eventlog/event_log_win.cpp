#include "eventlog/event_log_win.h"

#include <windows.h>

#include "framework/wstr_win.h"
#include "lang/lang_archive.h"
#include "settings/reg_key_win.h"

namespace {

IEventSink* g_testSink = nullptr;

WORD TypeOf(EventLevel level) {
    switch (level) {
    case EventLevel::Information: return EVENTLOG_INFORMATION_TYPE;
    case EventLevel::Warning: return EVENTLOG_WARNING_TYPE;
    case EventLevel::Error: return EVENTLOG_ERROR_TYPE;
    }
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
    return t ? std::u16string(t) : std::u16string();
}

}  // namespace

void SetEventSinkForTest(IEventSink* sink) { g_testSink = sink; }

bool RegisterEventSourceOf(const std::wstring& exePath) {
    {
        CRegKey existing;
        if (existing.Open(HKEY_LOCAL_MACHINE, kEventSourceKey, KEY_QUERY_VALUE)) {
            wchar_t file[MAX_PATH * 2] = {};
            DWORD size = sizeof(file) - sizeof(wchar_t);
            DWORD type = 0;
            if (RegQueryValueExW(existing.Get(), L"EventMessageFile", nullptr, &type, reinterpret_cast<BYTE*>(file),
                                 &size) == ERROR_SUCCESS &&
                (type == REG_SZ || type == REG_EXPAND_SZ)) {
                wchar_t expanded[MAX_PATH * 2] = {};
                const DWORD n = ExpandEnvironmentStringsW(file, expanded, ARRAYSIZE(expanded));
                if (n > 0 && n <= ARRAYSIZE(expanded) && GetFileAttributesW(expanded) != INVALID_FILE_ATTRIBUTES)
                    return false;
            }
        }
    }
    CRegKey key;
    if (!key.Create(HKEY_LOCAL_MACHINE, kEventSourceKey, KEY_SET_VALUE)) return false;
    const DWORD types = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;
    const DWORD bytes = static_cast<DWORD>((exePath.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key.Get(), L"EventMessageFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(exePath.c_str()),
                          bytes) == ERROR_SUCCESS &&
           RegSetValueExW(key.Get(), L"TypesSupported", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&types),
                          sizeof(types)) == ERROR_SUCCESS;
}

bool ReportToSystemLog(const EventRecord& record) {
    CEventSource source;
    if (!source.Get()) return false;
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
