#include "mainwnd/memory_view_win.h"

#include "engine/mem_status_win.h"
#include "framework/dlg_base_win.h"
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

void CMemoryInfo::Refresh(HWND dialog) {
    MemStatus status;
    QueryMemStatus(status);
    const MemoryViewUpdate u = ComputeMemoryView(status, cpuSampler_.Load());
    if (u.memoryValid) {
        for (const ViewFigure& f : u.figures)
            SetDlgItemTextW(dialog, f.id, W(FormatUInt64(f.value, 0, true).c_str()));
        memGraph_.AddSample(u.memorySample);
        memoryPercent_ = u.memoryPercent;
    }
    cpuGraph_.AddSample(u.cpuSample);
    cpuPercent_ = u.cpuPercent;
    RefreshCaptions();
}

void CMemoryInfo::RefreshCaptions() {
    if (memoryPercent_ >= 0) memGraph_.SetOverlayText(GraphOverlayText(Label(kTextGraphMemory), memoryPercent_));
    if (cpuPercent_ >= 0) cpuGraph_.SetOverlayText(GraphOverlayText(Label(kTextGraphCpuLoad), cpuPercent_));
}

void CMemoryInfo::OnPageShown(HWND dialog, int page) {
    if (page != kMemInfoPage) return;
    SetDlgItemTextW(dialog, kIdModules, W(GatherMemModulesText().c_str()));
}
