#pragma once
// The main window's memory view: the twelve live figures, the memory and CPU
// history graphs with their overlay texts, the processor-load sampler, and
// the module list on the "Memory Info" page. The main dialog owns one.
#include <windows.h>

#include "hwinfo/cpu_sampler_win.h"
#include "mainwnd/graph_ctrl_win.h"

class CMemoryInfo {
public:
    static constexpr UINT kGraphScrollMs = 500;

    // The graphs over their group boxes (1052 memory, 1044 CPU), their
    // surfaces, ranges and timers, and the sampler's thread.
    void Create(HWND dialog);
    // Timer 1 and once at start: writes the figures into the dialog, adds one
    // sample to each graph and sets their texts. Works before Create; the
    // samples wait in the graphs.
    void Refresh(HWND dialog);
    // The graphs' texts in the current language, with the last figures.
    void RefreshCaptions();
    // Every switch to page 1 queries the memory modules again and shows them
    // in 1023.
    void OnPageShown(HWND dialog, int page);
    // From the fill-and-verify pass, on its worker thread.
    void AddMemorySample(int perMille) { memGraph_.AddSample(perMille); }

    CGraphCtrl& MemGraph() { return memGraph_; }
    CGraphCtrl& CpuGraph() { return cpuGraph_; }
    const CCpuLoadSampler& Sampler() const { return cpuSampler_; }

private:
    // Destroyed in reverse: the graphs, then the sampler (which does not wait).
    CCpuLoadSampler cpuSampler_;
    CGraphCtrl memGraph_;
    CGraphCtrl cpuGraph_;
    int memoryPercent_ = -1;  // last figures shown, -1 before the first
    int cpuPercent_ = -1;
};
