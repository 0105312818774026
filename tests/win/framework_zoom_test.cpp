/*
 * Checks the zoom of dialogs built from a template by comparing control positions and font
 * heights. The reference is the system itself: a second dialog, made from the same layout at a
 * larger point size, shows where the zoomed one must end up. The zoom walks the template and the
 * child windows side by side, so the tests also match controls by order and not by id. The last
 * test takes the zoom level from the settings.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/dlg_base_win.h"
#include "framework/zoom.h"
#include "framework_test_env.h"

using namespace framework_test;

namespace {

INT_PTR CALLBACK PlainProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// A template of a few controls (positive coordinates only) at a point size.
std::vector<uint8_t> Layout(uint16_t points) {
    // Widths such as 61 or 101 units often do not scale to whole pixels, so a different way of
    // rounding shows in the comparison.
    DialogTemplateBuilder b(kDialogStyle, 250, 160);
    b.Font(points, 400, false, u"MS Shell Dlg");
    const uint32_t child = WS_CHILD | WS_VISIBLE;
    b.Add({10, child | BS_PUSHBUTTON, 7, 5, 61, 14, 0x0080, u"", u"One", {}});
    b.Add({11, child | WS_BORDER, 75, 5, 101, 13, 0x0081, u"", u"", {}});
    // Both labels have the id -1, so GetDlgItem cannot tell them apart; only their order can.
    b.Add({0xFFFFFFFF, child, 7, 27, 93, 9, 0x0082, u"", u"Label A", {}});
    b.Add({0xFFFFFFFF, child, 103, 27, 57, 9, 0x0082, u"", u"Label B", {}});
    b.Add({12, child | BS_AUTOCHECKBOX, 9, 139, 233, 17, 0x0080, u"", u"Check", {}});
    return b.Build();
}

HWND Open(const std::vector<uint8_t>& bytes) {
    return CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()),
                                      nullptr, PlainProc, 0);
}

std::vector<HWND> Children(HWND dlg) {
    std::vector<HWND> out;
    // Follows the Z order, which for a new dialog is the order of the template: index 0 is the
    // button, 4 the check box.
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
    return out;
}

RECT ClientRectOf(HWND dlg, HWND child) {
    RECT rc{};
    GetWindowRect(child, &rc);
    // With a count of 2 the rectangle is converted as two corner points, from screen to dialog
    // coordinates.
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

int FontHeight(HWND hwnd) {
    LOGFONTW lf{};
    // If the control has no font set, lf stays zeroed and the height is 0.
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)), sizeof(lf), &lf);
    return lf.lfHeight;
}

// A zoom percentage and a point size whose font the dialog manager builds at
// the same pixel height as the zoom font: the system's layout of the second is
// then the reference for the zoom of the first.
bool FindReference(int* percent, uint16_t* points) {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // Not every pixel height has a point size, so several percentages are tried. At 96 dpi 10
    // points give 13 pixels and 11 give 15, so a 14 pixel font finds no match. The minus sign is
    // there because font heights are negative when they mean character height.
    for (int pct : {150, 125, 175, 200})
        for (int p = 1; p < 80; ++p)
            if (MulDiv(p, dpi, 72) == -ZoomFontHeight(8, pct)) {
                *percent = pct;
                *points = static_cast<uint16_t>(p);
                return true;
            }
    return false;
}

class FrameworkTemplateZoom : public ::testing::Test {
protected:
    void SetUp() override { EnsureEnvironment(); }
    void TearDown() override {
        for (HWND w : windows_)
            if (IsWindow(w)) DestroyWindow(w);
    }
    // Registers the window for TearDown, so it is destroyed even when an assertion ends the test
    // early.
    HWND Keep(HWND w) {
        windows_.push_back(w);
        return w;
    }
    std::vector<HWND> windows_;
};

TEST_F(FrameworkTemplateZoom, LaysOutLikeTheDialogManagerWithTheZoomFont) {
    int percent = 0;
    uint16_t points = 0;
    ASSERT_TRUE(FindReference(&percent, &points));
    const std::vector<uint8_t> small = Layout(8);
    HWND zoomed = Keep(Open(small));
    HWND reference = Keep(Open(Layout(points)));
    ASSERT_TRUE(zoomed && reference);
    RECT before{};
    GetClientRect(zoomed, &before);

    ApplyTemplateZoom(zoomed, small.data(), small.size(), percent);

    RECT got{}, want{};
    GetClientRect(zoomed, &got);
    GetClientRect(reference, &want);
    EXPECT_EQ(got.right, want.right);
    EXPECT_EQ(got.bottom, want.bottom);
    // Rules out that both dialogs agree only because nothing was zoomed.
    EXPECT_GT(got.right, before.right);
    const std::vector<HWND> a = Children(zoomed), b = Children(reference);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        const RECT ra = ClientRectOf(zoomed, a[i]), rb = ClientRectOf(reference, b[i]);
        // RECT has no comparison operator; as vectors the values can be compared and are printed
        // on failure.
        EXPECT_EQ((std::vector<LONG>{ra.left, ra.top, ra.right, ra.bottom}),
                  (std::vector<LONG>{rb.left, rb.top, rb.right, rb.bottom}))
            << "control " << i;
        EXPECT_EQ(FontHeight(a[i]), ZoomFontHeight(8, percent)) << "control " << i;
    }
    // Both labels share the id -1 and each got its own place.
    EXPECT_NE(ClientRectOf(zoomed, a[2]).left, ClientRectOf(zoomed, a[3]).left);
}

TEST_F(FrameworkTemplateZoom, AMissingControlEndsTheZoomOfTheRest) {
    const std::vector<uint8_t> bytes = Layout(8);
    HWND dlg = Keep(Open(bytes));
    ASSERT_NE(dlg, nullptr);
    // Collected before one is destroyed, so the indices still match the template.
    std::vector<HWND> kids = Children(dlg);
    const RECT firstBefore = ClientRectOf(dlg, kids[0]);
    const RECT lastBefore = ClientRectOf(dlg, kids[4]);
    DestroyWindow(kids[1]);

    ApplyTemplateZoom(dlg, bytes.data(), bytes.size(), 200);

    const RECT first = ClientRectOf(dlg, kids[0]);
    EXPECT_GT(first.right - first.left, firstBefore.right - firstBefore.left);  // zoomed
    // The check box comes after the missing control in the template, so it keeps its old place and
    // font; the button before it was zoomed.
    const RECT last = ClientRectOf(dlg, kids[4]);
    EXPECT_EQ((std::vector<LONG>{last.left, last.top, last.right, last.bottom}),
              (std::vector<LONG>{lastBefore.left, lastBefore.top, lastBefore.right, lastBefore.bottom}));
    EXPECT_NE(FontHeight(kids[4]), ZoomFontHeight(8, 200));
}

TEST_F(FrameworkTemplateZoom, ZoomingAnotherWindowRestoresTheFirst) {
    const std::vector<uint8_t> bytes = Layout(8);
    HWND first = Keep(Open(bytes));
    HWND second = Keep(Open(bytes));
    ASSERT_TRUE(first && second);
    // The handle is kept, not the height, to prove that the very same font comes back.
    const HFONT original = reinterpret_cast<HFONT>(SendMessageW(first, WM_GETFONT, 0, 0));
    const std::vector<HWND> kids = Children(first);
    ApplyTemplateZoom(first, bytes.data(), bytes.size(), 175);
    for (HWND c : kids) ASSERT_EQ(FontHeight(c), ZoomFontHeight(8, 175));
    // Only one window is zoomed at a time: this call first gives the other dialog's controls their
    // old font back.
    ApplyTemplateZoom(second, bytes.data(), bytes.size(), 150);
    for (HWND c : kids) EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(c, WM_GETFONT, 0, 0)), original);
    for (HWND c : Children(second)) EXPECT_EQ(FontHeight(c), ZoomFontHeight(8, 150));
}

TEST_F(FrameworkTemplateZoom, ZoomLevelInTheSettingsZoomsTheFrameworkDialog) {
    // Must come before the dialog, which reads its zoom level from this file; level 2 is expected
    // to mean 150 percent.
    IniFile ini(L"", L"m_zoom=2\r\n");
    struct Dlg : CDlgBase {
        std::vector<uint8_t> bytes = TestTemplate();
    } dlg;
    HWND hwnd = Keep(dlg.CreateFromMemory(1, dlg.bytes.data(), dlg.bytes.size()));
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(dlg.ZoomLevel(), 2);
    EXPECT_EQ(FontHeight(GetDlgItem(hwnd, kIdTarget)), ZoomFontHeight(8, 150));
    EXPECT_EQ(FontHeight(GetDlgItem(hwnd, kIdEdit)), ZoomFontHeight(8, 150));
    // Centred on the work area.
    RECT wr{}, area{};
    GetWindowRect(hwnd, &wr);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    // Halving whole pixels can be off by one, so a difference of 1 is accepted.
    EXPECT_LE(std::abs((wr.left + wr.right) / 2 - (area.left + area.right) / 2), 1);
    // Destroyed here while dlg still exists; TearDown would come only after the object is gone.
    DestroyWindow(hwnd);
}

}  // namespace
