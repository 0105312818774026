#pragma once
// The program's main window, dialog 332: the tab control with the
// optimization page and the memory-modules page, the run log, the pass's
// status line, the memory view and its two graphs. It starts and drives the
// fill-and-verify pass and repeats it on timer 1.
#include <windows.h>

#include "engine/pass_worker_win.h"
#include "framework/dlg_base_win.h"
#include "framework/gdi_win.h"
#include "mainwnd/clean_command_win.h"
#include "mainwnd/auto_clean_win.h"
#include "mainwnd/main_dlg_factory_win.h"
#include "mainwnd/main_pass_view_win.h"
#include "mainwnd/memory_view_win.h"
#include "mainwnd/run_state.h"

inline constexpr UINT kMainDialogTemplate = 332;
inline constexpr UINT_PTR kMainTimer = 1;
inline constexpr UINT kMainTimerPeriodMs = 500;

class CMainDlg : public CDlgBase {
public:
    CMainDlg();
    ~CMainDlg() override;

    // Slots of the base, in their order.
    bool RouteMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void ExtendProgramMenu(HMENU popup) override;
    HMENU BuildMenu() override;
    void ExtendTrayMenu(HMENU tray, HMENU program) override;
    void ApplyTexts() override;
    void OnTimer(UINT_PTR id) override;

    // Operations of the main window.
    void ShowPage(int index);
    void RefreshMemoryView();
    // Command 32905: topmost on or off, the caption button's image, "Toop".
    void ToggleAlwaysOnTop();
    // Button 1130 and the repeat due time.
    bool StartOrCancelPass();
    // Button 1131.
    void TogglePause();
    // "Clean memory now" for the trigger and the hotkey; false when it could not start.
    bool StartClean(CleanOrigin origin);

    bool AlwaysOnTop() const { return alwaysOnTop; }
    RunState CurrentRunState() const;

private:
    LRESULT InitMainWindow();

    // Members, in this order; the destructor takes the worker down first.
    HWND TabCtrl = nullptr;
    HWND RepeatCombo = nullptr;
    // The CPU sampler and the two history graphs (memory load over group
    // box 1052, CPU load over 1044); the worker feeds the memory graph.
    CMemoryInfo memoryInfo;
    CMainPassView passView;  // what the worker changes on screen; outlives it
    CPassWorker Worker;
    // "Clean memory now" (command 46000) and its areas; never overlaps a pass.
    CCleanCommand cleanCommand;

    CGdiObject<HFONT> boldFont;  // status line and log pane
    CAutoClean autoClean;
};
