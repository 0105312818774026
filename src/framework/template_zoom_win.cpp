// Re-layout of a dialog from its template at a zoom percentage.
#include <vector>

#include "framework/dlg_base_win.h"
#include "framework/gdi_win.h"
#include "framework/wstr_win.h"
#include "framework/zoom.h"

namespace {

// The one window this helper has zoomed, with what it needs to undo it.
struct ZoomState {
    // Null while nothing is zoomed. The window may be destroyed without notice here, so
    // RestorePrevious tests it with IsWindow.
    HWND window = nullptr;
    // What the window answered to WM_GETFONT before the zoom; null stands for the system font.
    HFONT previousFont = nullptr;
    // The window and its controls only borrow this handle, so it has to live until they have been
    // given another font.
    CGdiObject<HFONT> zoomFont;
    // A copy of the template, parsed again on undo to find the same controls.
    std::vector<uint8_t> templateBytes;
};

ZoomState& State() {
    static ZoomState state;
    return state;
}

// Finds the child with `id`, searching onward from the one after `previous`
// (from the first child when null). Controls stand in template order, so
// several items with the same id (labels) each find their own window.
HWND FindChildOnward(HWND parent, HWND previous, UINT id) {
    // With two labels of id 100, the second search starts behind the first label's window and so
    // finds the second label.
    HWND start = previous ? GetWindow(previous, GW_HWNDNEXT) : GetWindow(parent, GW_CHILD);
    for (HWND child = start; child; child = GetWindow(child, GW_HWNDNEXT))
        if (GetParent(child) == parent && static_cast<UINT>(GetDlgCtrlID(child)) == id) return child;
    return nullptr;
}

// Gives the window and every control of its template `font`.
void SetTemplateFont(HWND window, const DialogTemplateInfo& info, HFONT font) {
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    HWND previous = nullptr;
    for (const DialogItem& item : info.items) {
        HWND child = FindChildOnward(window, previous, item.id);
        // Going on with a null previous would restart the search at the first child, so the walk
        // ends here.
        if (!child) break;
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        previous = child;
    }
}

// Gives the fonts back, but not the sizes and positions. If the template cannot be parsed, only
// the window itself gets its old font.
void RestorePrevious() {
    ZoomState& st = State();
    if (st.window && IsWindow(st.window)) {
        DialogTemplateInfo info;
        if (ParseDialogTemplateEx(st.templateBytes.data(), st.templateBytes.size(), &info))
            SetTemplateFont(st.window, info, st.previousFont);
        else
            SendMessageW(st.window, WM_SETFONT, reinterpret_cast<WPARAM>(st.previousFont), TRUE);
    }
    // Only now, after the controls have let go of it, may the zoom font be deleted.
    st.zoomFont.Reset();
    st.window = nullptr;
    st.previousFont = nullptr;
    st.templateBytes.clear();
}

}  // namespace

// Takes the screen's horizontal resolution, or 96 when there is no screen DC.
double ZoomPercent(int level) {
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return ZoomPercentFor(level, dpi);
}

// When the template resource is not found, this returns before the other overload runs, so an
// earlier zoom stays as it is.
void ApplyTemplateZoom(HWND window, UINT templateId, double percent) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    HRSRC res = FindResourceW(instance, MAKEINTRESOURCEW(templateId), reinterpret_cast<LPCWSTR>(RT_DIALOG));
    HGLOBAL data = res ? LoadResource(instance, res) : nullptr;
    const void* bytes = data ? LockResource(data) : nullptr;
    if (!bytes) return;
    ApplyTemplateZoom(window, bytes, SizeofResource(instance, res), percent);
}

// The earlier zoom is undone before the arguments are checked, so a null window or an unreadable
// template leaves nothing zoomed. The new font must exist before the base units can be measured,
// and these before anything can be placed.
void ApplyTemplateZoom(HWND window, const void* dialogTemplate, size_t size, double percent) {
    // 1.
    RestorePrevious();
    // 2.
    DialogTemplateInfo info;
    if (!window || !ParseDialogTemplateEx(dialogTemplate, size, &info)) return;
    // 3.
    LOGFONTW lf{};
    lf.lfHeight = ZoomFontHeight(info.font.points, percent);
    lf.lfWeight = info.font.weight;
    lf.lfItalic = info.font.italic ? TRUE : FALSE;
    lf.lfCharSet = DEFAULT_CHARSET;
    const std::wstring face = Ws(info.font.face);
    // Cuts a longer face name to 31 characters and ends it with a null.
    lstrcpynW(lf.lfFaceName, face.c_str(), LF_FACESIZE);
    CGdiObject<HFONT> font(CreateFontIndirectW(&lf));
    if (!font) return;
    ZoomState& st = State();
    st.window = window;
    // Has to be asked before WM_SETFONT below. As the earlier zoom is already undone, the answer
    // is not a zoom font that has been deleted.
    st.previousFont = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    st.templateBytes.assign(static_cast<const uint8_t*>(dialogTemplate),
                            static_cast<const uint8_t*>(dialogTemplate) + size);
    // Without a redraw, here and for the controls; the InvalidateRect at the end repaints once
    // everything is in place.
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), FALSE);
    // 4.
    int bx = 0, by = 0;
    {
        CWindowDc dc(window);
        CSelectObject select(dc.Get(), font.Get());
        // Horizontal dialog units rest on the average width of these 52 letters, vertical ones on
        // the font's height.
        static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
        SIZE extent{};
        GetTextExtentPoint32A(dc.Get(), kLetters, 52, &extent);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc.Get(), &tm);
        bx = BaseUnitX(extent.cx);
        by = tm.tmHeight;
    }
    // 5. The client area keeps its top-left corner.
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    RECT rc{origin.x, origin.y, origin.x + DialogUnitsToPixelsX(info.cx, bx),
            origin.y + DialogUnitsToPixelsY(info.cy, by)};
    // Grows the wanted client area outward by frame, caption and menu, which is what keeps the
    // client corner in place.
    AdjustWindowRectEx(&rc, info.style, info.hasMenu ? TRUE : FALSE, info.exStyle);
    const bool child = (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) != 0;
    // SetWindowPos expects a child's position relative to its parent's client area, while rc is in
    // screen coordinates; the 2 converts both corners.
    if (child) MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rc), 2);
    SetWindowPos(window, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // 6. Stops at the first item without a window.
    HWND previous = nullptr;
    for (const DialogItem& item : info.items) {
        HWND ctl = FindChildOnward(window, previous, item.id);
        if (!ctl) break;
        SetWindowPos(ctl, nullptr, DialogUnitsToPixelsX(item.x, bx), DialogUnitsToPixelsY(item.y, by),
                     DialogUnitsToPixelsX(item.cx, bx), DialogUnitsToPixelsY(item.cy, by),
                     SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(ctl, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), FALSE);
        previous = ctl;
    }
    // The state keeps the font from here on, as the window and its controls go on using the handle
    // after this returns.
    st.zoomFont = std::move(font);
    InvalidateRect(window, nullptr, TRUE);
}
