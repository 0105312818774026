// The creation hook and the painters of dialogs, group boxes and toolbars.
#include "framework/theme_win.h"

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <string>

#include "framework/brush_cache_win.h"
#include "framework/cmdbar_win.h"
#include "framework/dlg_base_win.h"
#include "framework/gdi_win.h"
#include "framework/subclass_win.h"
#include "framework/system_library_win.h"
#include "framework/theme_colors.h"

namespace {

constexpr UINT_PTR kDialogSubclassId = 0x544844;  // any ids unique to these subclasses
constexpr UINT_PTR kGroupSubclassId = 0x544847;
constexpr UINT_PTR kToolbarSubclassId = 0x544854;
constexpr int kMaxClassName = 256;
constexpr int kMaxGroupText = 1024;
constexpr COLORREF kHotToolbarBack = RGB(0, 0, 255);
constexpr COLORREF kGroupFrameColor = RGB(100, 100, 100);

int g_theme = 0;
// The dark pair also stands here before a hook is installed and after it is removed, so the colour
// getters have an answer without one.
COLORREF g_back = RGB(33, 33, 33);
COLORREF g_text = RGB(255, 255, 255);
// Null while no hook is installed.
HHOOK g_cbtHook = nullptr;
// Counts the dialog and toolbar painters alive. Group boxes have no painter object and are not
// counted.
std::atomic<size_t> g_painters{0};

// The dialog's painter: its class name and the brush of the scheme's background.
struct CThemedDialog {
    std::wstring className;
    // Comes from the brush cache; deleting the painter leaves it alone.
    HBRUSH brush;
};

struct CThemedToolbar {
    HBRUSH brush;
};

bool IsCtlColor(UINT msg) {
    switch (msg) {
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: return true;
    default: return false;
    }
}

// Answers the colour messages with the scheme's colours and brush and passes the others on. The
// painter belongs to the window and is freed at WM_NCDESTROY, the last message a window gets.
LRESULT CALLBACK DialogPainterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    auto* painter = reinterpret_cast<CThemedDialog*>(data);
    if (msg == WM_NCDESTROY) {
        // The link goes before the painter it points to, so no later message can arrive with a
        // freed pointer.
        RemoveSubclass(hwnd, DialogPainterProc, kDialogSubclassId);
        delete painter;
        --g_painters;
        return CallNextSubclass(hwnd, msg, wParam, lParam);
    }
    if (!IsCtlColor(msg)) return CallNextSubclass(hwnd, msg, wParam, lParam);
    HDC dc = reinterpret_cast<HDC>(wParam);
    // Set before the child is asked below, so a text colour the child sets replaces this one.
    SetBkColor(dc, g_back);
    SetTextColor(dc, g_text);
    // A child that colours itself (the link label) is asked first and keeps
    // its text colour; the background stays the scheme's.
    auto* child = reinterpret_cast<HWND>(lParam);
    if (msg == WM_CTLCOLORSTATIC && child && IsChild(hwnd, child))
        SendMessageW(child, msg + kReflectOffset, wParam, lParam);
    return reinterpret_cast<LRESULT>(painter->brush);
}

// Colours the buttons through custom draw. The toolbar sends that notification to its parent, so
// it is handled here only when it comes back as WM_NOTIFY plus the reflect offset.
LRESULT CALLBACK ToolbarPainterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    auto* painter = reinterpret_cast<CThemedToolbar*>(data);
    if (msg == WM_NCDESTROY) {
        RemoveSubclass(hwnd, ToolbarPainterProc, kToolbarSubclassId);
        delete painter;
        --g_painters;
        return CallNextSubclass(hwnd, msg, wParam, lParam);
    }
    if (msg == WM_NOTIFY + kReflectOffset && lParam &&
        reinterpret_cast<NMHDR*>(lParam)->code == static_cast<UINT>(NM_CUSTOMDRAW)) {
        auto* cd = reinterpret_cast<NMTBCUSTOMDRAW*>(lParam);
        switch (cd->nmcd.dwDrawStage) {
        // Without this answer the toolbar sends no item stages, and the colours below would not be
        // set.
        case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
        case CDDS_ITEMPREPAINT:
            cd->clrText = g_text;
            cd->clrBtnFace = g_back;
            if (cd->nmcd.uItemState & CDIS_HOT) {
                SetBkColor(cd->nmcd.hdc, kHotToolbarBack);
                // The hot face must be the blue too, or the scheme's text vanishes on it.
                cd->clrHighlightHotTrack = kHotToolbarBack;
                // The second flag makes the toolbar fill the hot button with clrHighlightHotTrack.
                return TBCDRF_USECDCOLORS | TBCDRF_HILITEHOTTRACK;
            }
            return TBCDRF_USECDCOLORS;
        default: return CDRF_DODEFAULT;
        }
    }
    return CallNextSubclass(hwnd, msg, wParam, lParam);
}

// Made when the first group box is painted and shared by the later ones.
HPEN GroupFramePen() {
    static CGdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, kGroupFrameColor));
    return pen.Get();
}

// Draws the frame first and the caption over it, in place of the button's own painting.
LRESULT PaintGroupBoxNow(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return 0;
    wchar_t text[kMaxGroupText + 1] = {};
    const int len = GetWindowTextW(hwnd, text, kMaxGroupText + 1);
    CSelectObject font(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE extent{};
    // An empty caption is measured as one space, so the frame's top edge sits as low as it would
    // with text.
    GetTextExtentPoint32W(dc, len > 0 ? text : L" ", len > 0 ? len : 1, &extent);
    const int th = extent.cy;
    RECT rc{};
    GetClientRect(hwnd, &rc);
    {
        CSelectObject pen(dc, GroupFramePen());
        CSelectObject brush(dc, GetStockObject(NULL_BRUSH));
        // The top edge runs through the middle of the caption: a text 14 high puts it 7 below the
        // top.
        RoundRect(dc, rc.left, rc.top + th / 2, rc.right, rc.bottom, 5, 5);
    }
    if (len > 0) {
        rc.left += 4;
        rc.right -= 4;
        const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
        // Leaves 4 at each side: in a box 100 wide, a longer caption is cut at 92.
        const int width = std::min<int>(extent.cx, rc.right - rc.left);
        int x = rc.left;
        // BS_CENTER is the bits of BS_LEFT and BS_RIGHT together, so it is compared whole and
        // before BS_RIGHT; a test for any of its bits would take a right-aligned caption for a
        // centred one.
        if ((style & BS_CENTER) == BS_CENTER)
            x = rc.left + (rc.right - rc.left - width) / 2;
        else if (style & BS_RIGHT)
            x = rc.right - width;
        RECT textRect{x, rc.top, x + width, rc.top + th};
        SetTextColor(dc, g_text);
        SetBkColor(dc, g_back);
        // Opaque, so the caption's background covers the piece of frame line behind it.
        SetBkMode(dc, OPAQUE);
        DrawTextW(dc, text, len, &textRect, DT_SINGLELINE | DT_TOP | DT_LEFT);
    }
    EndPaint(hwnd, &ps);
    return 1;
}

LRESULT CALLBACK PaintGroupBox(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    // Not passed on, or the button would paint itself as well.
    if (msg == WM_PAINT) return PaintGroupBoxNow(hwnd);
    if (msg == WM_NCDESTROY) RemoveSubclass(hwnd, PaintGroupBox, kGroupSubclassId);
    return CallNextSubclass(hwnd, msg, wParam, lParam);
}

std::wstring LowerClassName(HWND hwnd) {
    wchar_t name[kMaxClassName + 1] = {};
    GetClassNameW(hwnd, name, kMaxClassName + 1);
    std::wstring s(name);
    // Windows reports the name as it was registered, such as "Button", while ThemeNewWindow
    // compares with lower-case names.
    for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

using SetWindowThemeFn = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);

// Loaded once, from the system folder only, and kept.
SetWindowThemeFn SetWindowThemeEntry() {
    // Runs at the first call only, and a failure is kept too: null then stays the answer. The
    // library is not freed, as the pointer leads into it.
    static SetWindowThemeFn fn = []() -> SetWindowThemeFn {
        HMODULE lib = LoadSystemLibrary(L"UxTheme.dll");
        if (!lib) return nullptr;
        return reinterpret_cast<SetWindowThemeFn>(reinterpret_cast<void*>(GetProcAddress(lib, "SetWindowTheme")));
    }();
    return fn;
}

// Picks the treatment by window class. It runs from the creation hook, before the window gets
// WM_NCCREATE, so a painter added here sees its messages from the start.
void ThemeNewWindow(HWND hwnd, LONG style) {
    const std::wstring name = LowerClassName(hwnd);
    if (name == L"#32770") {
        auto* painter = new CThemedDialog{name, CachedSolidBrush(g_back)};
        // On success the window owns the painter and DialogPainterProc frees it and counts it
        // down; otherwise it has to be freed here. Toolbars below follow the same rule.
        if (AddSubclass(hwnd, DialogPainterProc, kDialogSubclassId, reinterpret_cast<DWORD_PTR>(painter)))
            ++g_painters;
        else
            delete painter;
    } else if (name == L"button") {
        // The kind of button is in the low four bits of the style; higher bits hold such things as
        // the caption's alignment.
        switch (style & 15) {
        case BS_GROUPBOX:
            SwitchOffVisualStyles(hwnd);
            AddSubclass(hwnd, PaintGroupBox, kGroupSubclassId, 0);
            break;
        // A styled check box draws its label in the visual style's colour and ignores the text
        // colour the dialog sets.
        case BS_AUTOCHECKBOX: SwitchOffVisualStyles(hwnd); break;
        default: break;
        }
    } else if (name == L"combobox" || name == L"combolbox") {
        // Styled, the field and its drop-down list ignore the colours the
        // dialog answers to WM_CTLCOLOREDIT and WM_CTLCOLORLISTBOX. A blank
        // class list: an empty one is not honoured everywhere.
        if (SetWindowThemeFn fn = SetWindowThemeEntry()) fn(hwnd, L" ", L" ");
    } else if (name == L"systabcontrol32") {
        ThemeTabControl(hwnd);
    } else if (name == L"toolbarwindow32") {
        auto* painter = new CThemedToolbar{CachedSolidBrush(g_back)};
        if (AddSubclass(hwnd, ToolbarPainterProc, kToolbarSubclassId, reinterpret_cast<DWORD_PTR>(painter)))
            ++g_painters;
        else
            delete painter;
    }
}

LRESULT CALLBACK CbtProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && lParam) {
        const auto* cbt = reinterpret_cast<CBT_CREATEWNDW*>(lParam);
        ThemeNewWindow(reinterpret_cast<HWND>(wParam), cbt->lpcs ? cbt->lpcs->style : 0);
    }
    // The next hook's answer is handed back, since a non-zero one at HCBT_CREATEWND would stop the
    // window from being created.
    return CallNextHookEx(g_cbtHook, code, wParam, lParam);
}

}  // namespace

int ActiveTheme() { return g_theme; }
COLORREF ThemeBackColor() { return g_back; }
COLORREF ThemeTextColor() { return g_text; }
size_t LiveThemePainterCount() { return g_painters.load(); }

// A second call changes the colours but keeps the hook. The hook covers the calling thread only,
// and windows that already exist are not themed.
bool InstallThemeHook(HINSTANCE module, int theme) {
    g_theme = EffectiveTheme(theme);
    const ThemeColors colors = ThemeColorsFor(g_theme);
    g_back = colors.back;
    g_text = colors.text;
    if (g_cbtHook) return true;
    g_cbtHook = SetWindowsHookExW(WH_CBT, CbtProc, module ? module : GetModuleHandleW(nullptr), GetCurrentThreadId());
    return g_cbtHook != nullptr;
}

// Ends the theming of new windows; those already themed keep their subclasses and painters until
// they are destroyed.
void RemoveThemeHook() {
    if (g_cbtHook) UnhookWindowsHookEx(g_cbtHook);
    g_cbtHook = nullptr;
    g_theme = 0;
    const ThemeColors colors = ThemeColorsFor(kThemeDark);
    g_back = colors.back;
    g_text = colors.text;
    if (CWinCmdBar* bar = CWinCmdBar::Current()) bar->SetTheme(0);
}

// False means only that the function could not be loaded; the result of the call itself is not
// looked at.
bool SwitchOffVisualStyles(HWND hwnd) {
    SetWindowThemeFn fn = SetWindowThemeEntry();
    if (!fn) return false;
    fn(hwnd, L"", L"");
    return true;
}

// Null stands for the current command bar's menu. A theme without a menu background returns before
// the bar or the menu is touched.
void ApplyMenuBackground(HMENU menu) {
    const auto back = ThemedMenuBackground(g_theme);
    if (!back) return;
    CWinCmdBar* bar = CWinCmdBar::Current();
    if (bar) bar->SetTheme(g_theme);
    if (!menu && bar) menu = bar->Menu();
    if (!menu) return;
    MENUINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = MIM_BACKGROUND | MIM_APPLYTOSUBMENUS;
    // The menu keeps this handle rather than a copy, so the brush must not be deleted while the
    // menu uses it.
    info.hbrBack = CachedSolidBrush(*back);
    SetMenuInfo(menu, &info);
}

// The right and bottom edges take the shared corners: for 10 by 6 at 0, 0 the top covers x 0 to 8
// and the left y 0 to 4, so the top right and bottom left pixels get bottomRight.
void Draw3dFrame(HDC dc, int x, int y, int width, int height, COLORREF topLeft, COLORREF bottomRight) {
    HBRUSH tl = CachedSolidBrush(topLeft);
    HBRUSH br = CachedSolidBrush(bottomRight);
    const RECT top{x, y, x + width - 1, y + 1};
    const RECT left{x, y, x + 1, y + height - 1};
    const RECT right{x + width - 1, y, x + width, y + height};
    const RECT bottom{x, y + height - 1, x + width, y + height};
    FillRect(dc, &top, tl);
    FillRect(dc, &left, tl);
    FillRect(dc, &right, br);
    FillRect(dc, &bottom, br);
}
