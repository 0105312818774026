#pragma once
// A static control turned into a link: hand cursor, link colour, underlined
// font, and a click opens the target in the default browser.
#include <windows.h>

#include <string>

#include "framework/gdi_win.h"

class CLinkLabel {
public:
    CLinkLabel() = default;
    ~CLinkLabel();
    CLinkLabel(const CLinkLabel&) = delete;
    CLinkLabel& operator=(const CLinkLabel&) = delete;

    // Subclasses the control; it must be a child of a dialog that reflects
    // WM_CTLCOLORSTATIC (the link colour is answered there).
    bool Attach(HWND control);
    void Detach();
    void SetText(const std::u16string& text);
    // Underlined copy of `font` (owned by the label).
    void SetFont(HFONT font);
    void SetTarget(const std::u16string& target) { target_ = target; }
    const std::u16string& Target() const { return target_; }
    HWND Handle() const { return hwnd_; }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                 DWORD_PTR self);

    HWND hwnd_ = nullptr;
    std::u16string target_;
    CGdiObject<HFONT> font_;
};
