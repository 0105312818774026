/*
 * Moves a window to the centre of another one, or of the available area when there is none,
 * without changing its size, order or activation. Child windows are placed in their parent's
 * client coordinates, others in screen coordinates.
 */
#include "framework/dlg_base_win.h"
#include "framework/layout.h"
#include "framework/on_screen_win.h"

namespace {
Rect ToRect(const RECT& r) { return Rect{r.left, r.top, r.right, r.bottom}; }
}  // namespace

void CenterOverOwner(HWND window, HWND centerOn) {
    if (!window) return;
    const bool child = (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) != 0;
    RECT own{};
    GetWindowRect(window, &own);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    RECT area{}, centre{};
    if (child) {
        HWND parent = GetParent(window);
        if (!parent) return;
        GetClientRect(parent, &area);
        if (centerOn) {
            GetClientRect(centerOn, &centre);
            // Two points are one rectangle: its corners move into the parent's coordinates, which
            // a child's position is given in.
            MapWindowPoints(centerOn, parent, reinterpret_cast<POINT*>(&centre), 2);
        } else {
            centre = area;
        }
    } else {
        if (!centerOn) centerOn = GetWindow(window, GW_OWNER);
        // An owner that is not on screen gives no useful centre, so the work area takes its place.
        if (centerOn && !IsOnScreen(centerOn)) centerOn = nullptr;
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        if (centerOn)
            GetWindowRect(centerOn, &centre);
        else
            centre = area;
    }
    const Point p = CenterPosition(ToRect(area), ToRect(centre), width, height);
    SetWindowPos(window, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
