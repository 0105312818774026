/*
 * Checks framework helpers against real Win32 objects: deriving a scaled bold font, labelling a
 * toolbar button and centring a window. Each test builds its own fonts or windows, calls the
 * helper, then reads the outcome back through Win32 queries such as GetObjectW, TB_GETBUTTONINFOW
 * and GetWindowRect. The tests share no fixture or state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/dlg_base_win.h"
#include "framework/gdi_win.h"
#include "framework/wstr_win.h"
#include "framework_test_env.h"

using namespace framework_test;

namespace {

TEST(FrameworkGdi, ScaledBoldFontCopiesTheFontWithATruncatedHeight) {
    struct Case {
        int height;
        double factor;
        bool italic;
        int scaled;
    };
    // Rounding to nearest would turn the first row into -14 and the third into 17; rounding down
    // would turn the last into -17.
    const Case cases[] = {
        {-13, 1.05, false, -13},  // -13.65 truncates toward zero
        {-20, 1.05, true, -21},
        {16, 1.05, false, 16},    // 16.8
        {-11, 1.5, false, -16},   // -16.5
    };
    for (const Case& c : cases) {
        LOGFONTW lf{};
        lf.lfHeight = c.height;
        lf.lfWeight = FW_NORMAL;
        // The base font starts with the opposite italic flag, and with another weight, character
        // set and quality than expected below, so a value merely copied from it fails the test.
        lf.lfItalic = c.italic ? FALSE : TRUE;  // the flag is set, not kept
        lf.lfCharSet = ANSI_CHARSET;
        lf.lfQuality = DRAFT_QUALITY;
        lstrcpyW(lf.lfFaceName, L"Tahoma");
        CGdiObject<HFONT> base(CreateFontIndirectW(&lf));
        CGdiObject<HFONT> bold(ScaledBoldFont(base.Get(), c.factor, c.italic));
        ASSERT_TRUE(bold);
        LOGFONTW out{};
        ASSERT_TRUE(GetObjectW(bold.Get(), sizeof(out), &out));
        EXPECT_EQ(out.lfHeight, c.scaled) << c.height << " x " << c.factor;
        EXPECT_EQ(out.lfWeight, 700);
        EXPECT_EQ(out.lfItalic != 0, c.italic);
        EXPECT_EQ(out.lfCharSet, DEFAULT_CHARSET);
        EXPECT_EQ(out.lfQuality, PROOF_QUALITY);
        EXPECT_EQ(std::wstring(out.lfFaceName), L"Tahoma");
    }
    EXPECT_EQ(ScaledBoldFont(nullptr, 1.05, false), nullptr);
}

TEST(FrameworkToolbar, ButtonTextAndAutosizeStyle) {
    HWND host = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr, nullptr, nullptr);
    HWND tb = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, WS_CHILD | TBSTYLE_LIST, 0, 0, 300, 30, host, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(tb, nullptr);
    // The toolbar must know the size of TBBUTTON before buttons are added, because it uses that to
    // tell which version of the structure it is given.
    SendMessageW(tb, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    TBBUTTON buttons[2] = {};
    buttons[0] = {I_IMAGENONE, 77, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, -1};
    buttons[1] = {I_IMAGENONE, 78, TBSTATE_ENABLED, BTNS_CHECK, {}, 0, -1};
    SendMessageW(tb, TB_ADDBUTTONSW, 2, reinterpret_cast<LPARAM>(buttons));

    SetToolbarButtonText(tb, 78, u"Autostart");
    SetToolbarButtonText(tb, 99, u"nobody");  // no such button: nothing happens
    wchar_t text[64] = {};
    SendMessageW(tb, TB_GETBUTTONTEXTW, 78, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::wstring(text), L"Autostart");
    // Without TBIF_BYINDEX the message looks the button up by its command id, 78, not by position.
    TBBUTTONINFOW info{sizeof(info), TBIF_STYLE};
    SendMessageW(tb, TB_GETBUTTONINFOW, 78, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.fsStyle, BTNS_CHECK | BTNS_AUTOSIZE);  // its own style is kept
    // Button 77 was never given a text, so its unchanged style shows that autosizing is set per
    // button.
    info = {sizeof(info), TBIF_STYLE};
    SendMessageW(tb, TB_GETBUTTONINFOW, 77, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.fsStyle, BTNS_BUTTON);
    // A null toolbar has no result to compare; the call only has to return.
    SetToolbarButtonText(nullptr, 78, u"x");
    DestroyWindow(host);
}

TEST(FrameworkCentre, TopLevelAndChildWindows) {
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    HWND top = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 5, 5, 200, 100, nullptr, nullptr, nullptr, nullptr);
    CenterOverOwner(top, nullptr);
    RECT rc{};
    GetWindowRect(top, &rc);
    EXPECT_EQ(rc.left, (area.left + area.right) / 2 - 100);
    EXPECT_EQ(rc.top, (area.top + area.bottom) / 2 - 50);
    EXPECT_EQ(rc.right - rc.left, 200);

    // Over a visible window near the corner: clamped into the work area.
    HWND corner = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, area.left, area.top, 60, 60, nullptr,
                                  nullptr, nullptr, nullptr);
    // Unclamped, the centre 30 pixels into the area would put the left edge at 30 - 100 = -70 and
    // the top at 30 - 50 = -20 from its corner.
    CenterOverOwner(top, corner);
    GetWindowRect(top, &rc);
    EXPECT_EQ(rc.left, area.left);
    EXPECT_EQ(rc.top, area.top);
    // A hidden centre window counts as none.
    ShowWindow(corner, SW_HIDE);
    CenterOverOwner(top, corner);
    GetWindowRect(top, &rc);
    EXPECT_EQ(rc.left, (area.left + area.right) / 2 - 100);

    // A child centres over a sibling, in the parent's client coordinates.
    HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    HWND place = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 100, 200, 80, 20, parent, nullptr, nullptr, nullptr);
    HWND bar = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 40, 10, parent, nullptr, nullptr, nullptr);
    // The sibling is hidden too, yet still counts here: left is 100 + (80 - 40) / 2 = 120 and top
    // is 200 + (20 - 10) / 2 = 205.
    CenterOverOwner(bar, place);
    GetWindowRect(bar, &rc);
    // GetWindowRect reports screen coordinates, so both corners are converted to the parent's
    // client area first.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
    EXPECT_EQ(rc.left, 120);
    EXPECT_EQ(rc.top, 205);
    // Destroying the parent also destroys its two children.
    DestroyWindow(parent);
    DestroyWindow(corner);
    DestroyWindow(top);
}

}  // namespace
