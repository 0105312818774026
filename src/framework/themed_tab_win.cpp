// The tab control's painter under a colour scheme: gradient faces, raised
// edges and dimmed text on the tabs that are not selected.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>

#include "framework/brush_cache_win.h"
#include "framework/gdi_win.h"
#include "framework/subclass_win.h"
#include "framework/theme_colors.h"
#include "framework/theme_win.h"

namespace {

constexpr UINT_PTR kTabSubclassId = 0x544842;  // any id unique to this subclass
constexpr int kMaxTabText = 99;
constexpr int kBandHeight = 2;
constexpr COLORREF kBlendGrey = RGB(155, 155, 155);

// One is allocated per themed tab control and travels as the subclass data, so it has to live as
// long as the subclass. It keeps the scheme's colours as they were when the control was themed.
struct CThemedTabCtrl {
    COLORREF face;
    COLORREF text;
};

void Fill(HDC dc, const RECT& rc, COLORREF color) { FillRect(dc, &rc, CachedSolidBrush(color)); }

// Vertical gradient in 2-pixel bands; flat on displays with few colours.
void FillFace(HDC dc, const RECT& face, COLORREF start, COLORREF end) {
    const int height = face.bottom - face.top;
    const int bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    // An empty or inverted rectangle takes this path too, so the loop below can rely on a positive
    // height.
    if (bits <= 15 || height <= 0) {
        Fill(dc, face, start);
        return;
    }
    // The last band is clipped to the face: with a height of 21 it starts at 20 and is one pixel
    // high instead of two.
    for (int i = 0; i < height; i += kBandHeight) {
        RECT band{face.left, face.top + i, face.right, std::min<LONG>(face.top + i + kBandHeight, face.bottom)};
        Fill(dc, band, BandColor(start, end, i, height));
    }
}

void DrawTab(HWND tabs, HDC dc, int index, RECT rc, bool selected, const CThemedTabCtrl& painter) {
    const TabPalette p = TabPaletteFor(painter.face, painter.text);
    RECT face = rc;
    // The caller has already shifted rc. For an item rectangle from 2 to 20, an unselected tab
    // arrives with bottom 18 and its face ends at 20; a selected one arrives as 0 to 22 and its
    // face ends at 21.
    if (selected)
        face.bottom -= 1;
    else
        face.bottom += 2;
    // The two gradients run in opposite directions between the same two colours.
    if (selected)
        FillFace(dc, face, p.selectedFace, p.shadeFace);
    else
        FillFace(dc, face, p.shadeFace, p.selectedFace);

    // The zeroed buffer and image index -1 are what remains if the item query fails, so such a tab
    // is drawn with neither text nor image.
    wchar_t text[kMaxTabText + 1] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_IMAGE;
    item.pszText = text;
    item.cchTextMax = kMaxTabText + 1;
    item.iImage = -1;
    SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    int x = face.left + 3;
    const int y = face.top + (selected ? 4 : 3);
    auto images = reinterpret_cast<HIMAGELIST>(SendMessageW(tabs, TCM_GETIMAGELIST, 0, 0));
    if (images && item.iImage >= 0) {
        if (selected)
            ImageList_Draw(images, item.iImage, dc, x, y, ILD_TRANSPARENT);
        else
            ImageList_DrawEx(images, item.iImage, dc, x, y, 16, 16, CLR_NONE, kBlendGrey, ILD_TRANSPARENT | ILD_BLEND25);
        // Moves past the 16-pixel image and a 3-pixel gap; the text is then centred in the width
        // that is left, not in the whole tab.
        x += 19;
    }
    RECT textRect{x, y, face.right - 3, face.bottom};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, selected ? p.selectedText : p.otherText);
    DrawTextW(dc, text, -1, &textRect, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);

    // Edges: light left and top, dark right.
    const COLORREF edgeFace = selected ? p.selectedFace : p.normalFace;
    const COLORREF light = Lighten(edgeFace, 1.5);
    const COLORREF dark = Darken(edgeFace, 0.75);
    const int sideBottom = selected ? rc.bottom - 1 : rc.bottom + 1;
    Fill(dc, RECT{rc.left, rc.top, rc.right, rc.top + 1}, light);
    Fill(dc, RECT{rc.left, rc.top, rc.left + 1, sideBottom}, light);
    Fill(dc, RECT{rc.right - 1, rc.top, rc.right, sideBottom}, dark);
}

void PaintTabs(HWND tabs, const CThemedTabCtrl& painter) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(tabs, &ps);
    if (!dc) return;
    CSelectObject font(dc, reinterpret_cast<HFONT>(SendMessageW(tabs, WM_GETFONT, 0, 0)));
    RECT client{};
    GetClientRect(tabs, &client);
    RECT display = client;
    // With FALSE the message turns the window rectangle into the display area below the tabs,
    // which tells where the frame of the body has to start.
    SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    RECT body = client;
    body.top = display.top - 2;
    const TabPalette p = TabPaletteFor(painter.face, painter.text);
    Draw3dFrame(dc, body.left, body.top, body.right - body.left, body.bottom - body.top, Lighten(p.normalFace, 1.5),
                Darken(p.normalFace, 0.75));
    const int count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
    const int selected = static_cast<int>(SendMessageW(tabs, TCM_GETCURSEL, 0, 0));
    // The selected tab is skipped here and painted after the loop, because its rectangle is
    // enlarged by two pixels at top and bottom and must lie over its neighbours and the body's
    // frame.
    for (int i = count - 1; i >= 0; --i) {
        if (i == selected) continue;
        RECT rc{};
        if (!SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&rc))) continue;
        rc.bottom -= 2;
        DrawTab(tabs, dc, i, rc, false, painter);
    }
    RECT rc{};
    // The current selection is -1 when no tab is selected, and then nothing more is drawn.
    if (selected >= 0 && SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(&rc))) {
        rc.bottom += 2;
        rc.top -= 2;
        DrawTab(tabs, dc, selected, rc, true, painter);
    }
    EndPaint(tabs, &ps);
}

LRESULT CALLBACK TabPainterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    auto* painter = reinterpret_cast<CThemedTabCtrl*>(data);
    switch (msg) {
    case WM_ERASEBKGND: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        if (HWND parent = GetParent(hwnd)) SendMessageW(parent, WM_ERASEBKGND, wParam, 0);
        RECT rc{};
        GetClientRect(hwnd, &rc);
        Fill(dc, rc, ThemeBackColor());
        return 1;
    }
    // Not passed down the subclass chain: the control's own painting would otherwise run after
    // this one.
    case WM_PAINT: PaintTabs(hwnd, *painter); return 0;
    case WM_NCDESTROY:
        // The subclass comes off before its data is freed, so no later message can reach this
        // procedure with a dangling pointer. The message itself still goes on to the next
        // procedure, which doesn't need the painter.
        RemoveSubclass(hwnd, TabPainterProc, kTabSubclassId);
        delete painter;
        break;
    default: break;
    }
    return CallNextSubclass(hwnd, msg, wParam, lParam);
}

}  // namespace

void ThemeTabControl(HWND tabs) {
    SwitchOffVisualStyles(tabs);
    auto* painter = new CThemedTabCtrl{ThemeBackColor(), ThemeTextColor()};
    // On success the subclass owns the painter and frees it when the window is destroyed; on
    // failure it is still owned here.
    if (!AddSubclass(tabs, TabPainterProc, kTabSubclassId, reinterpret_cast<DWORD_PTR>(painter))) {
        delete painter;
        return;
    }
    // The style is changed only once the painter is attached, and the whole control is then
    // invalidated so that tabs already on screen are redrawn in the scheme's colours.
    SetWindowLongPtrW(tabs, GWL_STYLE, GetWindowLongPtrW(tabs, GWL_STYLE) | TCS_OWNERDRAWFIXED);
    InvalidateRect(tabs, nullptr, TRUE);
}
