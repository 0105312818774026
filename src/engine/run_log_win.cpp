#include "engine/run_log_win.h"

#include <string>

#include "engine/mem_status.h"
#include "framework/wstr_win.h"

namespace {

// Never deleted: a detached working-set run may still append while the
// process ends, and must not find a destroyed lock.
CRITICAL_SECTION& LogLock() {
    static CRITICAL_SECTION* lock = [] {
        auto* cs = new CRITICAL_SECTION;
        InitializeCriticalSection(cs);
        return cs;
    }();
    return *lock;
}

class CLogLockHolder {
public:
    CLogLockHolder() { EnterCriticalSection(&LogLock()); }
    ~CLogLockHolder() { LeaveCriticalSection(&LogLock()); }
    CLogLockHolder(const CLogLockHolder&) = delete;
    CLogLockHolder& operator=(const CLogLockHolder&) = delete;
};

}  // namespace

void EditAppend(HWND edit, std::u16string_view text) {
    std::wstring t = Ws(text);
    int len = GetWindowTextLengthW(edit);
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(len), static_cast<LPARAM>(len));
    SendMessageW(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(t.c_str()));
    SendMessageW(edit, WM_VSCROLL, SB_BOTTOM, 0);
}

void LogAppend(ILogSink* log, std::u16string_view text) {
    if (!log) return;
    CLogLockHolder hold;
    log->Append(text);
}
void LogNewLine(ILogSink* log) { LogAppend(log, u"\r\n"); }
void LogNumber(ILogSink* log, int n) { LogAppend(log, SignedDecimal(n)); }

void LogAppend(HWND edit, std::u16string_view text) {
    CLogLockHolder hold;
    EditAppend(edit, text);
}
void LogNewLine(HWND edit) { LogAppend(edit, u"\r\n"); }
void LogNumber(HWND edit, int n) { LogAppend(edit, SignedDecimal(n)); }
