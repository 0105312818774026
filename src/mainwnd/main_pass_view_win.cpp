#include "mainwnd/main_pass_view_win.h"

#include <commctrl.h>

#include <string>

#include "framework/wstr_win.h"
#include "mainwnd/graph_ctrl_win.h"
#include "mainwnd/main_texts.h"

namespace {

// The log pane as the working-set runs write to it. A run is detached and
// may still be writing while the program closes, so the sink lives for the
// whole process; it only holds the pane's handle, and appends to a pane that
// is gone simply do nothing.
CEditLogSink& LogPaneSink() {
    static CEditLogSink sink;
    return sink;
}

}  // namespace

void CMainPassView::SetWindow(HWND dialog) {
    dialog_ = dialog;
    LogPaneSink().SetWindow(Item(kIdLog));
}

void CMainPassView::SetText(int id, std::u16string_view text) {
    const std::u16string copy(text);  // the window call needs a terminated string
    SetWindowTextW(Item(id), W(copy.c_str()));
}

void CMainPassView::SetStatusText(std::u16string_view text) { SetText(kIdPassStatus, text); }

void CMainPassView::SetProgress(int perMille) {
    SendMessageW(Item(kIdProgress), PBM_SETPOS, static_cast<WPARAM>(perMille), 0);
}

void CMainPassView::SetStartButtonText(std::u16string_view text) { SetText(kIdStart, text); }

void CMainPassView::EnableStartButton(bool enable) { EnableWindow(Item(kIdStart), enable); }

void CMainPassView::SetPauseButtonText(std::u16string_view text) { SetText(kIdPause, text); }

void CMainPassView::ShowPauseButton(bool show) { ShowWindow(Item(kIdPause), show ? SW_SHOW : SW_HIDE); }

void CMainPassView::EnableTabs(bool enable) { EnableWindow(Item(kIdTabs), enable); }

void CMainPassView::SetLogText(std::u16string_view text) { SetText(kIdLog, text); }

void CMainPassView::AddMemorySample(int perMille) {
    if (memoryGraph_) memoryGraph_->AddSample(perMille);
}

ILogSink& CMainPassView::RunLog() { return LogPaneSink(); }
