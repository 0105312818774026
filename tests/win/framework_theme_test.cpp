#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/brush_cache_win.h"
#include "framework/cmdbar_win.h"
#include "framework/dlg_base_win.h"
#include "framework/link_label_win.h"
#include "framework/theme_colors.h"
#include "framework/theme_win.h"
#include "framework_test_env.h"

using namespace framework_test;

namespace {

constexpr int kGroup = 1600;
constexpr int kTabs = 1601;
constexpr int kText = 1602;
constexpr int kLink = 1603;

INT_PTR CALLBACK PlainDialogProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// A plain dialog with a group box, a tab control and two statics, created
// while the scheme's hook is on.
class ThemedDialogTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureEnvironment(); }
    void TearDown() override {
        if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
        RemoveThemeHook();
        Pump(0);
    }
    HWND Open(int theme) {
        EXPECT_TRUE(InstallThemeHook(nullptr, theme));
        DialogTemplateBuilder b(WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT, 260, 160);
        b.Title(u"Themed").Font(8, 400, false, u"MS Shell Dlg");
        const uint32_t child = WS_CHILD | WS_VISIBLE;
        b.Add({kGroup, child | BS_GROUPBOX, 10, 10, 110, 60, 0x0080, u"", u"Group", {}});
        b.Add({kTabs, child, 130, 10, 120, 60, 0, u"SysTabControl32", u"", {}});
        b.Add({kText, child, 10, 90, 100, 10, 0x0082, u"", u"Static text", {}});
        b.Add({kLink, child, 10, 110, 100, 10, 0x0082, u"", u"Link", {}});
        bytes_ = b.Build();
        hwnd_ = CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                           reinterpret_cast<LPCDLGTEMPLATEW>(bytes_.data()), nullptr, PlainDialogProc, 0);
        EXPECT_NE(hwnd_, nullptr);
        HWND tabs = GetDlgItem(hwnd_, kTabs);
        LOGFONTW lf{};
        lf.lfHeight = -13;
        lf.lfWeight = FW_BOLD;
        lf.lfQuality = NONANTIALIASED_QUALITY;
        lstrcpyW(lf.lfFaceName, L"Tahoma");
        tabFont_.Reset(CreateFontIndirectW(&lf));
        SendMessageW(tabs, WM_SETFONT, reinterpret_cast<WPARAM>(tabFont_.Get()), FALSE);
        for (int i = 0; i < 2; ++i) {
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            item.pszText = const_cast<wchar_t*>(i == 0 ? L"First" : L"IIHH");
            SendMessageW(tabs, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
        }
        SetWindowPos(hwnd_, HWND_TOPMOST, 20, 20, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump(100);
        return hwnd_;
    }
    // A pixel of a child as painted (read back from the window's own surface).
    COLORREF ChildPixel(int id, int x, int y) {
        HWND child = GetDlgItem(hwnd_, id);
        CWindowDc dc(child);
        return GetPixel(dc.Get(), x, y);
    }
    COLORREF DialogPixel(int x, int y) {
        CWindowDc dc(hwnd_);
        return GetPixel(dc.Get(), x, y);
    }

    std::vector<uint8_t> bytes_;
    HWND hwnd_ = nullptr;
    CGdiObject<HFONT> tabFont_;
};

TEST_F(ThemedDialogTest, DarkDialogGroupFrameTabsAndStaticColours) {
    const size_t painters = LiveThemePainterCount();
    Open(kThemeDark);
    EXPECT_GT(LiveThemePainterCount(), painters);
    // Empty dialog area.
    RECT client{};
    GetClientRect(hwnd_, &client);
    EXPECT_EQ(DialogPixel(client.right - 3, client.bottom - 3), RGB(33, 33, 33));
    // Group frame on the left edge, below the caption.
    RECT group{};
    GetClientRect(GetDlgItem(hwnd_, kGroup), &group);
    EXPECT_EQ(ChildPixel(kGroup, 0, group.bottom / 2), RGB(100, 100, 100));
    EXPECT_EQ(ChildPixel(kGroup, group.right / 2, group.bottom / 2), RGB(33, 33, 33));
    // Selected tab: its top band starts at the selected face; the other tab's text is dimmed.
    HWND tabs = GetDlgItem(hwnd_, kTabs);
    RECT sel{};
    ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&sel)));
    const int top = sel.top - 2;
    EXPECT_EQ(ChildPixel(kTabs, sel.left + 2, top + 1), RGB(46, 46, 46));
    EXPECT_EQ(ChildPixel(kTabs, sel.left, top + 4), Lighten(RGB(46, 46, 46), 1.5));  // light edge
    RECT other{};
    ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&other)));
    bool dimText = false;
    for (int y = other.top; y < other.bottom && !dimText; ++y)
        for (int x = other.left; x < other.right && !dimText; ++x)
            dimText = ChildPixel(kTabs, x, y) == RGB(127, 127, 127);
    EXPECT_TRUE(dimText);
    // Statics are answered with the scheme's brush and colours.
    CMemoryDc dc(nullptr);
    HWND text = GetDlgItem(hwnd_, kText);
    const LRESULT brush = SendMessageW(hwnd_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.Get()),
                                       reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), CachedSolidBrush(RGB(33, 33, 33)));
    EXPECT_EQ(GetTextColor(dc.Get()), RGB(255, 255, 255));
    EXPECT_EQ(GetBkColor(dc.Get()), RGB(33, 33, 33));
    // The link label keeps its own text colour on the scheme's background.
    CLinkLabel link;
    ASSERT_TRUE(link.Attach(GetDlgItem(hwnd_, kLink)));
    const LRESULT linkBrush = SendMessageW(hwnd_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.Get()),
                                           reinterpret_cast<LPARAM>(link.Handle()));
    EXPECT_EQ(reinterpret_cast<HBRUSH>(linkBrush), CachedSolidBrush(RGB(33, 33, 33)));
    EXPECT_EQ(GetTextColor(dc.Get()), RGB(0, 102, 204));
    link.Detach();
    // Painters go with their windows.
    DestroyWindow(hwnd_);
    hwnd_ = nullptr;
    EXPECT_EQ(LiveThemePainterCount(), painters);
}

TEST_F(ThemedDialogTest, BrightAndOliveSchemes) {
    Open(kThemeBright);
    RECT client{};
    GetClientRect(hwnd_, &client);
    EXPECT_EQ(DialogPixel(client.right - 3, client.bottom - 3), RGB(255, 255, 255));
    DestroyWindow(hwnd_);
    RemoveThemeHook();
    Open(kThemeOlive);
    EXPECT_EQ(DialogPixel(client.right - 3, client.bottom - 3), RGB(155, 155, 100));
    CMemoryDc dc(nullptr);
    SendMessageW(hwnd_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.Get()),
                 reinterpret_cast<LPARAM>(GetDlgItem(hwnd_, kText)));
    EXPECT_EQ(GetTextColor(dc.Get()), RGB(0, 0, 0));
}

// What the timer saw of the message box before it closed it.
struct BoxSeen {
    static inline COLORREF corner = CLR_INVALID;
    static inline COLORREF text = CLR_INVALID;
    static void CALLBACK Look(HWND, UINT, UINT_PTR id, DWORD) {
        HWND box = FindWindowW(L"#32770", L"Themed box");
        if (!box || !IsWindowVisible(box)) return;
        KillTimer(nullptr, id);
        RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        RECT rc{};
        GetClientRect(box, &rc);
        {
            CWindowDc dc(box);
            corner = GetPixel(dc.Get(), rc.right - 3, rc.bottom - 3);
        }
        // The text is a static: ask the box how it colours it.
        HWND label = FindWindowExW(box, nullptr, L"Static", L"Colours of the scheme");
        CMemoryDc mdc(nullptr);
        if (label) {
            SendMessageW(box, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(mdc.Get()), reinterpret_cast<LPARAM>(label));
            text = GetTextColor(mdc.Get());
        }
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
};

TEST_F(ThemedDialogTest, MessageBoxesTakeTheSchemesColours) {
    ASSERT_TRUE(InstallThemeHook(nullptr, kThemeDark));
    BoxSeen::corner = BoxSeen::text = CLR_INVALID;
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, BoxSeen::Look);
    MessageBoxW(nullptr, L"Colours of the scheme", L"Themed box", MB_OK);
    KillTimer(nullptr, timer);
    EXPECT_EQ(BoxSeen::corner, RGB(33, 33, 33));
    EXPECT_EQ(BoxSeen::text, RGB(255, 255, 255));
}

TEST_F(ThemedDialogTest, OneBrushPerColourAndMenusGetTheSchemesBackground) {
    Open(kThemeBright);
    DestroyWindow(hwnd_);
    const size_t brushes = CachedBrushCount();
    const DWORD gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    for (int i = 0; i < 20; ++i) {
        Open(kThemeBright);
        DestroyWindow(hwnd_);
        hwnd_ = nullptr;
    }
    EXPECT_EQ(CachedBrushCount(), brushes);
    EXPECT_LE(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), gdi + 3);

    CWinCmdBar bar;
    HMENU top = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    AppendMenuW(sub, MF_STRING, 2, L"Inner");
    AppendMenuW(top, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"Outer");
    ApplyMenuBackground(top);
    EXPECT_EQ(bar.Theme(), kThemeBright);
    for (HMENU m : {top, sub}) {
        MENUINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = MIM_BACKGROUND;
        ASSERT_TRUE(GetMenuInfo(m, &info));
        EXPECT_EQ(info.hbrBack, CachedSolidBrush(RGB(240, 240, 240)));
    }
    DestroyMenu(top);
    // Without a scheme menus keep the system background.
    RemoveThemeHook();
    HMENU plain = CreatePopupMenu();
    ApplyMenuBackground(plain);
    MENUINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = MIM_BACKGROUND;
    GetMenuInfo(plain, &info);
    EXPECT_EQ(info.hbrBack, nullptr);
    EXPECT_EQ(bar.Theme(), 0);
    DestroyMenu(plain);
}

}  // namespace
