/*
 * Turns a static control into a link by subclassing it, with the object's own address as the
 * subclass data, so the object must not move while attached. SetText and SetFont do nothing before
 * Attach succeeds, whereas the target can be set at any time because it is read when the click
 * arrives. The link ends with whichever goes first, the label or the window.
 */
#include "framework/link_label_win.h"

#include <commctrl.h>
#include <shellapi.h>

#include "framework/dlg_base_win.h"
#include "framework/subclass_win.h"
#include "framework/wstr_win.h"

namespace {
constexpr UINT_PTR kSubclassId = 0x4C4E4B;  // any id unique to this subclass
constexpr COLORREF kLinkColor = RGB(0, 102, 204);
}  // namespace

CLinkLabel::~CLinkLabel() { Detach(); }

bool CLinkLabel::Attach(HWND control) {
    // Attaching again first releases the earlier control, so one label serves one control at a
    // time.
    Detach();
    if (!control) return false;
    // Without SS_NOTIFY a static never sees the mouse.
    SetWindowLongPtrW(control, GWL_STYLE, GetWindowLongPtrW(control, GWL_STYLE) | SS_NOTIFY);
    if (!AddSubclass(control, Proc, kSubclassId, reinterpret_cast<DWORD_PTR>(this))) return false;
    hwnd_ = control;
    return true;
}

void CLinkLabel::Detach() {
    if (hwnd_ && IsWindow(hwnd_)) RemoveSubclass(hwnd_, Proc, kSubclassId);
    hwnd_ = nullptr;
}

void CLinkLabel::SetText(const std::u16string& text) {
    if (hwnd_) SetWindowTextW(hwnd_, W(text.c_str()));
}

void CLinkLabel::SetFont(HFONT font) {
    // Only the underline changes; face, size and weight come from the given font, which stays the
    // caller's.
    LOGFONTW lf{};
    if (!hwnd_ || !font || !GetObjectW(font, sizeof(lf), &lf)) return;
    lf.lfUnderline = TRUE;
    CGdiObject<HFONT> underlined(CreateFontIndirectW(&lf));
    if (!underlined) return;
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(underlined.Get()), TRUE);
    font_ = std::move(underlined);  // the old font is deleted only after the control let go of it
}

LRESULT CALLBACK CLinkLabel::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR data) {
    auto* self = reinterpret_cast<CLinkLabel*>(data);
    switch (msg) {
    case WM_SETCURSOR:
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
    case WM_LBUTTONUP:
        if (!self->target_.empty())
            ShellExecuteW(nullptr, L"open", W(self->target_.c_str()), nullptr, nullptr, SW_SHOW);
        return 0;
    // The parent sends its colour request back to the control under this shifted number. The
    // returned brush belongs to the system and must not be deleted.
    case WM_CTLCOLORSTATIC + kReflectOffset: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, kLinkColor);
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    // Last message of the window: the subclass goes now, and the cleared handle turns later calls
    // to Detach or SetText into no-ops.
    case WM_NCDESTROY:
        RemoveSubclass(hwnd, Proc, kSubclassId);
        self->hwnd_ = nullptr;
        break;
    default: break;
    }
    return CallNextSubclass(hwnd, msg, wParam, lParam);
}
