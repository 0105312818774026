#pragma once
// The tray figure as an icon: drawn at the size the notification area asks
// for, and made again only when the shown number, its colour or the size change.
#include <windows.h>

#include "framework/gdi_win.h"
#include "reclaim/tray_figure.h"

// An icon of size x size pixels with the figure, or null.
HICON CreateFigureIcon(const TrayFigure& figure, int size);

// The small-icon size for the monitor `window` is on (per-monitor DPI where
// the system has it, the system metric otherwise).
int TrayIconSize(HWND window);

class CTrayFigureIcon {
public:
    // True when the icon was made anew (the shell needs it); false when it
    // already shows this figure at this size, or the icon could not be made.
    bool Update(const TrayFigure& figure, int size);
    HICON Icon() const { return icon_.Get(); }
    void Reset() {
        icon_.Reset();
        shown_ = {};
        size_ = 0;
    }

private:
    CIconHandle icon_;
    TrayFigure shown_;
    int size_ = 0;
};
