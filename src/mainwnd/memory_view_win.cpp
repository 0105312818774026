/*
 * Connects the memory figures and the two graphs to the dialog's controls. Each refresh queries
 * the memory status, computes the display values, keeps them as the latest snapshot and passes
 * them on to the graphs and, when the dialog is on screen, to the figure controls. Showing the
 * figures later reuses that snapshot if it came from a full query, and queries again otherwise.
 */
#include "mainwnd/memory_view_win.h"

#include "engine/mem_status_win.h"
#include "framework/dlg_base_win.h"
#include "framework/on_screen_win.h"
#include "framework/wstr_win.h"
#include "hwinfo/mem_modules_win.h"
#include "lang/lang_archive.h"
#include "mainwnd/main_texts.h"
#include "mainwnd/memory_view.h"

namespace {

constexpr int kMemInfoPage = 1;

std::u16string Label(int textId) {
    const char16_t* s = LangText(textId);
    return s ? s : u"";
}

void InitGraph(CGraphCtrl& graph, HWND dialog, int frameId) {
    graph.Create(dialog, DialogItemRect(dialog, frameId));
    graph.InitSurface();
}

}  // namespace

void CMemoryInfo::Create(HWND dialog) {
    InitGraph(memGraph_, dialog, kIdMemGraphFrame);
    InitGraph(cpuGraph_, dialog, kIdCpuGraphFrame);
    memGraph_.SetRange(1, 1000);
    memGraph_.SetScrollPeriod(kGraphScrollMs);
    cpuSampler_.Start(dialog);
    cpuGraph_.SetRange(1, 1000);
    cpuGraph_.SetScrollPeriod(kGraphScrollMs);
}

void CMemoryInfo::WriteFigures(HWND dialog, const MemoryViewUpdate& u) {
    if (!u.memoryValid) return;
    for (size_t i = 0; i < u.figures.size(); ++i) {
        const ViewFigure& f = u.figures[i];
        // The slot number must keep meaning the same figure, since both the shown values and the
        // cached window handles are indexed by it.
        if (!shown_.Update(i, f.value)) continue;
        // Looked up once: under Wine each lookup lists the dialog's children.
        if (!figureWindows_[i]) figureWindows_[i] = GetDlgItem(dialog, f.id);
        SetWindowTextW(figureWindows_[i], W(FormatUInt64(f.value, 0, true).c_str()));
    }
}

void CMemoryInfo::ShowFigures(HWND dialog) {
    // A failed query leaves the flag false, so nothing is written now and the next call queries
    // again.
    if (!latestComplete_) {
        MemStatus status;
        QueryMemStatus(status);
        latest_ = ComputeMemoryView(status, cpuSampler_.Load());
        latestComplete_ = latest_.memoryValid;
    }
    WriteFigures(dialog, latest_);
}

void CMemoryInfo::Refresh(HWND dialog) {
    // Hidden or minimized, only the graphs' memory load is needed, and the
    // memory status gives it without the performance query's walk over every
    // process and thread (the costly part under Wine).
    const bool shown = IsOnScreen(dialog);
    MemStatus status;
    if (shown)
        QueryMemStatus(status);
    else
        QueryMemStatusFromGlobalStatus(status);
    const MemoryViewUpdate u = ComputeMemoryView(status, cpuSampler_.Load());
    if (u.memoryValid) {
        // Both factors are widened before the multiplication: 2,000,000 pages of 4,096 bytes make
        // 8,192,000,000, which does not fit in 32 bits.
        latestLoad_ = {true, u.memoryPercent,
                       static_cast<uint64_t>(status.PhysicalAvailable) * static_cast<uint64_t>(status.PageSize)};
        latest_ = u;
        // A refresh made out of sight clears the flag, because its snapshot lacks the full set of
        // figures and must not be written to the controls. After a failed query the previous
        // snapshot and its flag both stay.
        latestComplete_ = shown;
    }
    if (shown) WriteFigures(dialog, u);
    if (u.memoryValid) {
        memGraph_.AddSample(u.memorySample);
        memoryPercent_ = u.memoryPercent;
    }
    // Added even when the memory query failed, since the load comes from the sampler and not from
    // the snapshot.
    cpuGraph_.AddSample(u.cpuSample);
    cpuPercent_ = u.cpuPercent;
    // The next scroll step shows them; no extra repaint twice a second.
    SetCaptions();
}

void CMemoryInfo::SetCaptions() {
    // Before the first valid refresh the percentage is -1 and the overlay is left alone, so a
    // language change cannot show a made-up figure.
    if (memoryPercent_ >= 0) memGraph_.SetOverlayText(GraphOverlayText(Label(kTextGraphMemory), memoryPercent_));
    if (cpuPercent_ >= 0) cpuGraph_.SetOverlayText(GraphOverlayText(Label(kTextGraphCpuLoad), cpuPercent_));
}

void CMemoryInfo::RefreshCaptions() {
    SetCaptions();
    memGraph_.Redraw();
    cpuGraph_.Redraw();
}

void CMemoryInfo::OnPageShown(HWND dialog, int page) {
    if (page != kMemInfoPage) return;
    SetDlgItemTextW(dialog, kIdModules, W(GatherMemModulesText().c_str()));
}
