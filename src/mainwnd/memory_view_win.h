#pragma once
// The main window's memory view: the twelve live figures, the memory and CPU
// history graphs with their overlay texts, the processor-load sampler, and
// the module list on the "Memory Info" page. The main dialog owns one.
#include <windows.h>

#include <array>
#include <tuple>

#include "hwinfo/cpu_sampler_win.h"
#include "mainwnd/graph_ctrl_win.h"
#include "mainwnd/memory_view.h"

class CMemoryInfo {
public:
    static constexpr UINT kGraphScrollMs = 500;

    // The graphs over their group boxes (1052 memory, 1044 CPU), their
    // surfaces, ranges and timers, and the sampler's thread.
    void Create(HWND dialog);
    // Timer 1 and once at start: adds one sample to each graph and sets
    // their texts, and writes the figures that changed into the dialog unless
    // it is hidden (in the notification area) or minimized: the graphs keep
    // their history complete, the figures wait for ShowFigures. Works before
    // Create; the samples wait in the graphs.
    void Refresh(HWND dialog);
    // When the dialog is about to be shown or is restored: the figures of
    // the latest refresh (at most one period old) at once, or of a new query
    // when the latest refreshes were made out of sight and read only the
    // memory load.
    void ShowFigures(HWND dialog);
    // The graphs' texts in the current language, with the last figures,
    // drawn at once.
    void RefreshCaptions();
    // Every switch to page 1 queries the memory modules again and shows them
    // in 1023.
    void OnPageShown(HWND dialog, int page);

    CGraphCtrl& MemGraph() { return memGraph_; }
    // The memory load and available memory of the latest refresh.
    struct Load {
        bool valid = false;
        int percent = 0;
        uint64_t availBytes = 0;
    };
    Load LatestLoad() const { return latestLoad_; }
    CGraphCtrl& CpuGraph() { return cpuGraph_; }

private:
    void WriteFigures(HWND dialog, const MemoryViewUpdate& u);
    void SetCaptions();

    CShownFigures shown_;
    std::array<HWND, std::tuple_size_v<decltype(MemoryViewUpdate::figures)>> figureWindows_{};
    MemoryViewUpdate latest_;
    bool latestComplete_ = false;
    // Destroyed in reverse: the graphs, then the sampler (which does not wait).
    CCpuLoadSampler cpuSampler_;
    CGraphCtrl memGraph_;
    CGraphCtrl cpuGraph_;
    Load latestLoad_;
    int memoryPercent_ = -1;  // last figures shown, -1 before the first
    int cpuPercent_ = -1;
};
