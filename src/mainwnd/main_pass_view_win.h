#pragma once
// The main window as the fill-and-verify pass sees it. The pass runs on the
// worker thread; every call here is a synchronous window call, so the change
// itself happens on the GUI thread.
#include <windows.h>

#include "engine/pass_view.h"
#include "engine/run_log_win.h"

class CGraphCtrl;

class CMainPassView : public IPassView {
public:
    // The dialog whose controls the pass changes; null until it exists.
    void SetWindow(HWND dialog);
    // The memory history graph; its samples may be added from any thread.
    void SetMemoryGraph(CGraphCtrl* graph) { memoryGraph_ = graph; }

    void SetStatusText(std::u16string_view text) override;
    void SetProgress(int perMille) override;
    void SetStartButtonText(std::u16string_view text) override;
    void EnableStartButton(bool enable) override;
    void SetPauseButtonText(std::u16string_view text) override;
    void ShowPauseButton(bool show) override;
    void EnableTabs(bool enable) override;
    void SetLogText(std::u16string_view text) override;
    void AddMemorySample(int perMille) override;
    ILogSink& RunLog() override;

private:
    void SetText(int id, std::u16string_view text);
    HWND Item(int id) const { return dialog_ ? GetDlgItem(dialog_, id) : nullptr; }

    HWND dialog_ = nullptr;
    CGraphCtrl* memoryGraph_ = nullptr;
};
