#pragma once
// Automatic work of the main window: the usage-triggered clean, the repeat
// schedule's pass postponed while the user is busy, the hotkey, the tray
// figure and the notification after a clean the user did not start from the
// window. Options in the INI section "Triggers"; commands 46100..46199.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mainwnd/busy_probe_win.h"
#include "mainwnd/global_hotkey_win.h"
#include "mainwnd/tray_figure_icon_win.h"
#include "reclaim/clean_trigger.h"
#include "reclaim/memory_area.h"
#include "reclaim/clean_worker_win.h"
#include "reclaim/postponed_work.h"
#include "reclaim/tray_figure.h"

inline constexpr unsigned kCmdTriggerFirst = 46100;  // Off; 46101..46106 the thresholds
inline constexpr unsigned kCmdTrayFigure = 46110;
inline constexpr unsigned kCmdHotkey = 46111;
inline constexpr unsigned kCmdNotify = 46112;
inline constexpr unsigned kCmdAutoCleanLast = 46199;

inline constexpr char16_t kIniSectionTriggers[] = u"Triggers";

struct AutoCleanOptions {
    int threshold = kThresholdOff;
    int64_t coolDownSeconds = kDefaultCoolDownSeconds;
    bool trayFigure = false;
    bool hotkeyOn = false;
    Hotkey hotkey = kDefaultHotkey;
    std::u16string hotkeyText;  // as the INI has it, for the message about a bad one
    bool hotkeyTextValid = true;
    bool notify = true;
    std::vector<std::u16string> pauseList;
};

// Reads the section "Triggers".
AutoCleanOptions LoadAutoCleanOptions();

class CAutoClean {
public:
    // Starts a clean; false when it could not start (one is running).
    using StartClean = std::function<bool(CleanOrigin)>;
    using Clock = int64_t (*)();  // steady seconds

    // Reads the options, registers the hotkey when it is on. `log` is the run log.
    void Init(HWND dialog, HWND log, StartClean start);
    // The busy-state seam and the clock; tests put their own in.
    void SetProbe(IBusyProbe* probe) { probe_ = probe ? probe : &systemProbe_; }
    void SetClock(Clock clock) { clock_ = clock; }

    // Each sample of the main timer (500 ms): tray figure, trigger, postponed clean.
    void OnSample(bool valid, int loadPercent, uint64_t availBytes);
    // The main timer's repeat check, postponed while the user is busy.
    void OnRepeatTimer(const std::function<bool()>& startOrCancelPass);
    // WM_COMMAND; true when it was one of these commands.
    bool OnCommand(WPARAM wParam);
    // WM_HOTKEY with the program's id.
    void OnHotkey();
    // A finished clean's report on the GUI thread; notified unless the user
    // started it from the window.
    void OnCleanFinished(const CleanReport& report, CleanOrigin origin);
    // The items after the existing ones of a menu: the Program popup gets its
    // own threshold popup; the tray menu (borrow) the Program popup's, which
    // the tray menu's destruction leaves alive.
    void AppendMenuItems(HMENU menu, bool borrow = false) const;
    // Sets the check marks in a menu holding the items.
    void UpdateChecks(HMENU menu) const;
    // The tray's callback with WM_MOUSEMOVE: the tooltip brought up to date.
    void OnTrayMouseMove();
    // A display, DPI or setting change: the icon size is asked again.
    void OnDisplayChange();
    // Window end: hotkey off, resource icon back.
    void Shutdown();

    const AutoCleanOptions& Options() const { return options_; }
    const CCleanTrigger& Trigger() const { return trigger_; }

private:
    void Log(const std::u16string& line);
    void RegisterHotkey(bool tellTaken);
    void ShowFigure(bool valid, int loadPercent, uint64_t availBytes);
    void RunPostponedClean(int64_t now);
    BusyReason Busy();
    std::u16string TipText() const;

    HWND dialog_ = nullptr;
    HWND log_ = nullptr;
    StartClean start_;
    AutoCleanOptions options_;
    CCleanTrigger trigger_;
    CPostponedWork cleanWork_;
    CPostponedWork passWork_;
    CSystemBusyProbe systemProbe_;
    IBusyProbe* probe_ = &systemProbe_;
    Clock clock_ = nullptr;
    CGlobalHotkey hotkey_;
    CTrayFigureIcon figureIcon_;
    CShownLoad shownLoad_;
    std::u16string tooltip_;
    bool figureShown_ = false;
    int64_t tipSentAt_ = 0;
    int tipLoad_ = 0;
    uint64_t tipAvailBytes_ = 0;
    int iconSize_ = 0;  // 0: to be asked
    bool sampled_ = false;
    std::vector<std::u16string> held_;  // log lines of the start, before the first sample
    int64_t iconSizeAt_ = 0;
    mutable HMENU thresholdPopup_ = nullptr;  // owned by the Program popup
};
