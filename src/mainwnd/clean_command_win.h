#pragma once
// The main window's "Clean memory now": its menu items, the choice of areas
// in the INI's section "[Clean]", the clean on its worker thread, the report
// in the run log and the rebound line 30 s later.
//
// Starting: WM_COMMAND kCmdCleanNow (46000) to the main dialog, lParam the
// CleanOrigin (0 = user from the window, 1 = automatic, e.g. a hotkey or a
// trigger). Refused while a fill pass runs or a clean is under way; a pass
// cannot start while a clean runs.
//
// Finishing: the worker posts kMsgCleanDone (reclaim/clean_worker_win.h);
// the main dialog hands it to Route, which writes the report and then calls
// the observer (SetCleanObserver) on the GUI thread. That is the one place a
// finished clean's report reaches the GUI.
#include <windows.h>

#include <functional>
#include <optional>

#include "reclaim/clean_options.h"
#include "reclaim/clean_worker_win.h"
#include "reclaim/memory_area.h"

inline constexpr UINT_PTR kCleanReboundTimer = 46000;

// Called on the GUI thread with every finished clean's report and who started
// it, right after the report is in the log (its reboundBytes is not known yet).
using CleanObserver = std::function<void(const CleanReport& report, CleanOrigin origin)>;
void SetCleanObserver(CleanObserver observer);

class CCleanCommand {
public:
    explicit CCleanCommand(CCleanWorker::SystemFactory factory = {});

    // Reads "[Clean]" (defaults where absent or damaged).
    void Load();
    AreaMask Areas() const { return m_areas; }
    const CleanOptions& Options() const { return m_options; }
    // From the command until the report is written.
    bool Busy() const { return m_busy; }

    // The Program menu's additions, after its existing items.
    void AppendToProgramMenu(HMENU program);
    // The tray menu's: "Clean memory now" and the Program menu's own "Memory
    // areas" popup, borrowed (the tray menu's destruction leaves it alive).
    void AppendToTrayMenu(HMENU tray, HMENU program);

    // The clean's messages of the main window; passRunning tells whether a
    // fill pass is under way. True when handled, with the answer in result.
    bool Route(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, bool passRunning, LRESULT& result);

    // Starts a clean; false when refused.
    bool Start(HWND window, CleanOrigin origin, bool passRunning);

private:
    bool OnCommand(HWND window, WPARAM wParam, LPARAM lParam, bool passRunning);
    void OnDone(HWND window, WPARAM wParam, LPARAM lParam);
    void OnReboundTimer(HWND window);
    void UpdateMenu(HMENU menu, bool passRunning) const;
    void ToggleArea(HWND window, AreaId id);

    CCleanWorker m_worker;
    AreaMask m_areas = 0;
    CleanOptions m_options;
    bool m_busy = false;
    std::optional<CleanReport> m_reboundFor;  // the clean whose rebound line is pending
};
