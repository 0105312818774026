#pragma once
// What the fill-and-verify pass changes on screen. The main window implements
// it with synchronous window calls (the pass runs on a worker thread);
// tests implement it with a recorder.
#include <string_view>

#include "engine/log_sink.h"

class IPassView {
public:
    virtual ~IPassView() = default;
    virtual void SetStatusText(std::u16string_view text) = 0;        // status line 44964
    virtual void SetProgress(int perMille) = 0;                      // progress bar 1063, 0..1000
    virtual void SetStartButtonText(std::u16string_view text) = 0;   // button 1130
    virtual void EnableStartButton(bool enable) = 0;
    virtual void SetPauseButtonText(std::u16string_view text) = 0;   // button 1131
    virtual void ShowPauseButton(bool show) = 0;
    virtual void EnableTabs(bool enable) = 0;                        // tab control 1119
    virtual void SetLogText(std::u16string_view text) = 0;           // run log pane 1204, whole text
    virtual void AddMemorySample(int perMille) = 0;                  // memory history graph
    // The run log pane as the working-set run writes to it; it must outlive
    // every run started on it.
    virtual ILogSink& RunLog() = 0;
};
