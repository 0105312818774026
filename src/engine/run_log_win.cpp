/*
 * Appends text to the run log through a sink or straight to an edit control, both under one
 * process-wide lock. New lines and numbers go through LogAppend as text, so each is a locked unit
 * of its own and another thread's append may fall between two of them.
 */
#include "engine/run_log_win.h"

#include <string>

#include "app/critical_section_win.h"
#include "engine/mem_status.h"
#include "framework/wstr_win.h"

namespace {

// Never deleted: a detached working-set run may still append while the
// process ends, and must not find a destroyed lock.
CCriticalSection& LogLock() {
    static CCriticalSection* lock = new CCriticalSection;
    return *lock;
}

}  // namespace

void EditAppend(HWND edit, std::u16string_view text) {
    std::wstring t = Ws(text);
    int len = GetWindowTextLengthW(edit);
    // Equal start and end select nothing, so the insertion replaces no earlier text.
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(len), static_cast<LPARAM>(len));
    SendMessageW(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(t.c_str()));
    SendMessageW(edit, WM_VSCROLL, SB_BOTTOM, 0);
}

void LogAppend(ILogSink* log, std::u16string_view text) {
    if (!log) return;
    CCriticalSectionLock hold(LogLock());
    log->Append(text);
}
void LogNewLine(ILogSink* log) { LogAppend(log, u"\r\n"); }
void LogNumber(ILogSink* log, int n) { LogAppend(log, SignedDecimal(n)); }

void LogAppend(HWND edit, std::u16string_view text) {
    CCriticalSectionLock hold(LogLock());
    EditAppend(edit, text);
}
void LogNewLine(HWND edit) { LogAppend(edit, u"\r\n"); }
void LogNumber(HWND edit, int n) { LogAppend(edit, SignedDecimal(n)); }
