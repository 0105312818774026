/*
 * Opens windows under the dark, bright and olive schemes and compares the painted pixels, the
 * answers to colour messages and the menu brushes with the colours expected. A scheme counts only
 * for windows made while its hook is on, so a fixture installs the hook, creates the window,
 * forces a repaint and pumps messages before a test reads pixels. Teardown goes the other way:
 * window first, then hook, then what is left in the queue. The hook, the brush cache and the queue
 * outlive a single test, so the checks on them compare with a count taken beforehand or clear up
 * afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/brush_cache_win.h"
#include "framework/cmdbar_win.h"
#include "framework/dlg_base_win.h"
#include "framework/link_label_win.h"
#include "framework/theme_colors.h"
#include "framework/theme_win.h"
#include "framework_test_env.h"
#include "mainwnd/main_dlg_win.h"
#include "mainwnd/main_texts.h"
#include "mainwnd/shared_commands_win.h"

using namespace framework_test;

namespace {

constexpr int kGroup = 1600;
constexpr int kTabs = 1601;
constexpr int kText = 1602;
constexpr int kLink = 1603;

// The program's common controls 6 (the styled classes it gets from its
// manifest), active while the object lives; the test program has no manifest.
class CommonControls6 {
public:
    // CreateActCtxW reads the manifest from a file, so the text goes to the temp folder first.
    // When a step fails, cookie_ stays 0 and Active() tells the caller.
    CommonControls6() {
        wchar_t dir[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, dir);
        path_ = std::wstring(dir) + L"mnemora_theme_test.manifest";
        const char xml[] =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
            "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\"><dependency>"
            "<dependentAssembly><assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" "
            "version=\"6.0.0.0\" processorArchitecture=\"*\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>"
            "</dependentAssembly></dependency></assembly>";
        HANDLE f = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        // Leaving here keeps context_ invalid and cookie_ 0, so the destructor skips both release
        // steps.
        if (f == INVALID_HANDLE_VALUE) return;
        DWORD written = 0;
        // The minus 1 leaves out the string's closing null, which does not belong in an XML file.
        WriteFile(f, xml, sizeof(xml) - 1, &written, nullptr);
        CloseHandle(f);
        ACTCTXW ctx{};
        ctx.cbSize = sizeof(ctx);
        ctx.lpSource = path_.c_str();
        context_ = CreateActCtxW(&ctx);
        // Activation holds for this thread only: window classes it looks up from now on resolve to
        // version 6 of the controls.
        if (context_ != INVALID_HANDLE_VALUE && !ActivateActCtx(context_, &cookie_)) cookie_ = 0;
    }
    // Undoes the steps in reverse: the context leaves the thread's activation stack before its
    // reference is released. This has to run on the thread that ran the constructor.
    ~CommonControls6() {
        if (cookie_) DeactivateActCtx(0, cookie_);
        if (context_ != INVALID_HANDLE_VALUE) ReleaseActCtx(context_);
        DeleteFileW(path_.c_str());
    }
    // A copy would deactivate the same cookie and release the same context a second time.
    CommonControls6(const CommonControls6&) = delete;
    CommonControls6& operator=(const CommonControls6&) = delete;
    bool Active() const { return cookie_ != 0; }

private:
    std::wstring path_;
    HANDLE context_ = INVALID_HANDLE_VALUE;
    ULONG_PTR cookie_ = 0;
};

// Returns FALSE for WM_CTLCOLORSTATIC too, so a scheme colour in the answer cannot come from this
// procedure.
INT_PTR CALLBACK PlainDialogProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// A plain dialog with a group box, a tab control and two statics, created
// while the scheme's hook is on.
class ThemedDialogTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureEnvironment(); }
    // The window goes while the hook is still on; IsWindow skips a handle that a test has already
    // destroyed. Pump(0) empties the queue once, so no message reaches the next test.
    void TearDown() override {
        if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
        RemoveThemeHook();
        Pump(0);
    }
    HWND Open(int theme) {
        // The hook must be on before the dialog is created, as it acts on windows during their
        // creation.
        EXPECT_TRUE(InstallThemeHook(nullptr, theme));
        DialogTemplateBuilder b(WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT, 260, 160);
        b.Title(u"Themed").Font(8, 400, false, u"MS Shell Dlg");
        const uint32_t child = WS_CHILD | WS_VISIBLE;
        b.Add({kGroup, child | BS_GROUPBOX, 10, 10, 110, 60, 0x0080, u"", u"Group", {}});
        // Class 0 makes the builder use the class name; the other controls use the predefined
        // numbers, 0x0080 for a button and 0x0082 for a static.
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
        // Without antialiasing the glyph pixels have the exact text colour, which the search for
        // the dimmed text depends on.
        lf.lfQuality = NONANTIALIASED_QUALITY;
        lstrcpyW(lf.lfFaceName, L"Tahoma");
        tabFont_.Reset(CreateFontIndirectW(&lf));
        // WM_SETFONT does not hand over ownership, so tabFont_ has to keep the font for as long as
        // the tabs draw with it.
        SendMessageW(tabs, WM_SETFONT, reinterpret_cast<WPARAM>(tabFont_.Get()), FALSE);
        for (int i = 0; i < 2; ++i) {
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            item.pszText = const_cast<wchar_t*>(i == 0 ? L"First" : L"IIHH");
            SendMessageW(tabs, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
        }
        // Shown above ordinary windows at a fixed place, so that there are painted pixels to read.
        SetWindowPos(hwnd_, HWND_TOPMOST, 20, 20, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        // RDW_UPDATENOW paints before the call returns; the pump then handles whatever painting or
        // messages follow from it.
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
    // Taken before the dialog opens, so the test compares with what was already there: the count
    // must rise and later come back to this value.
    const size_t painters = LiveThemePainterCount();
    Open(kThemeDark);
    EXPECT_GT(LiveThemePainterCount(), painters);
    // Empty dialog area.
    RECT client{};
    GetClientRect(hwnd_, &client);
    // The controls end at 250 of 260 units across and 120 of 160 down, so this corner shows bare
    // background.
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
    // The selected tab is drawn two pixels above the rectangle the control reports. With sel.top
    // at 2, top is 0 and the two samples are taken in rows 1 and 4.
    const int top = sel.top - 2;
    EXPECT_EQ(ChildPixel(kTabs, sel.left + 2, top + 1), RGB(46, 46, 46));
    EXPECT_EQ(ChildPixel(kTabs, sel.left, top + 4), Lighten(RGB(46, 46, 46), 1.5));  // light edge
    RECT other{};
    ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&other)));
    // One pixel of the exact grey is enough, and the scan stops at the first.
    bool dimText = false;
    for (int y = other.top; y < other.bottom && !dimText; ++y)
        for (int x = other.left; x < other.right && !dimText; ++x)
            dimText = ChildPixel(kTabs, x, y) == RGB(127, 127, 127);
    EXPECT_TRUE(dimText);
    // Statics are answered with the scheme's brush and colours.
    CMemoryDc dc(nullptr);
    HWND text = GetDlgItem(hwnd_, kText);
    // The same message a static sends its parent before it paints: the brush is the return value,
    // and the colours are left in the DC.
    const LRESULT brush = SendMessageW(hwnd_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.Get()),
                                       reinterpret_cast<LPARAM>(text));
    // Comparing handles works because the cache gives out one brush per colour.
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
    // Detached while the control still exists, since the dialog is destroyed next.
    link.Detach();
    // Painters go with their windows.
    DestroyWindow(hwnd_);
    hwnd_ = nullptr;
    EXPECT_EQ(LiveThemePainterCount(), painters);
}

// Share of a window's pixels (read back from its own surface) in one colour.
double ShareOf(HWND hwnd, COLORREF colour) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    CWindowDc dc(hwnd);
    int hits = 0, all = 0;
    for (int y = 0; y < rc.bottom; ++y)
        for (int x = 0; x < rc.right; ++x, ++all) hits += GetPixel(dc.Get(), x, y) == colour;
    // An empty client area gives 0 instead of a division by zero. With 2000 hits in a window of
    // 100 by 50 the share is 0.4.
    return all ? static_cast<double>(hits) / all : 0.0;
}

// The real main window in each scheme: the repeat-interval combo box (field
// and list) and the disabled zoom-out button.
class ThemedMainWindow : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        EnsureEnvironment();
        SetSharedCommandHandler(&HandleSharedCommand);
    }
    // The window is destroyed while the hook and the command handler are still set, as its last
    // messages may need them.
    void TearDown() override {
        if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
        RemoveThemeHook();
        SetSharedCommandHandler(nullptr);
        int code;
        // A WM_QUIT left in the queue would make Pump return at once, here and in the next test,
        // so it is taken out before the final pump.
        while (TakeQuit(&code)) {
        }
        Pump(0);
    }
    void Open() {
        ASSERT_TRUE(InstallThemeHook(nullptr, GetParam()));
        // Needed only while the window and its controls are created and first painted; the context
        // is deactivated when Open returns.
        CommonControls6 styled;
        ASSERT_TRUE(styled.Active());
        hwnd_ = dlg_.Create(kMainDialogTemplate);
        ASSERT_NE(hwnd_, nullptr);
        SetWindowPos(hwnd_, HWND_TOPMOST, 10, 10, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump(100);
    }

    // Declared before dlg_, so the private INI file is in place before the dialog object is built
    // and outlives it.
    IniFile ini_;
    CMainDlg dlg_;
    HWND hwnd_ = nullptr;
};

// The window's theme handle as the system's theme library reports it.
bool IsStyled(HWND hwnd) {
    using GetWindowThemeFn = HANDLE(WINAPI*)(HWND);
    // GetModuleHandleW does not load the library. If it is not in the process, no window counts as
    // styled.
    HMODULE lib = GetModuleHandleW(L"uxtheme.dll");
    auto fn = lib ? reinterpret_cast<GetWindowThemeFn>(reinterpret_cast<void*>(GetProcAddress(lib, "GetWindowTheme")))
                  : nullptr;
    return fn && fn(hwnd) != nullptr;
}

TEST_P(ThemedMainWindow, RepeatComboAndDisabledZoomOutFollowTheScheme) {
    Open();
    // The expected colour is asked from the scheme, so the same checks serve all three parameters.
    const COLORREF back = ThemeBackColor();
    // The combo box: not styled (a styled drop-down list draws its field as a
    // light button whatever the dialog answers), the field and the open list
    // in the scheme's background.
    HWND combo = GetDlgItem(hwnd_, kIdRepeatCombo);
    EXPECT_FALSE(IsStyled(combo));
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    // The open list is a window of its own, not a child of the combo box; this call gives its
    // handle and the rectangle of the field.
    ASSERT_TRUE(GetComboBoxInfo(combo, &info));
    EXPECT_FALSE(IsStyled(info.hwndList));
    {
        CWindowDc dc(combo);
        // Near the right end of the field at half height, away from text that starts on the left.
        EXPECT_EQ(GetPixel(dc.Get(), info.rcItem.right - 3, (info.rcItem.top + info.rcItem.bottom) / 2), back);
    }
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    Pump(100);
    EXPECT_TRUE(IsWindowVisible(info.hwndList));
    RedrawWindow(info.hwndList, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    EXPECT_GT(ShareOf(info.hwndList, back), 0.3);  // the selected row is highlighted
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    Pump(20);

    // Zoom-out starts disabled (the smallest level) and shows a greyed
    // magnifier: several grey shades, not one plain square.
    HWND bar = dlg_.CaptionBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_FALSE(SendMessageW(bar, TB_ISBUTTONENABLED, kCmdZoomOut, 0));
    // Without this list the toolbar would have to derive the disabled picture from the normal one.
    EXPECT_NE(SendMessageW(bar, TB_GETDISABLEDIMAGELIST, 0, 0), 0);
    RECT rc{};
    // TB_GETRECT takes the command id, not the button's index.
    ASSERT_TRUE(SendMessageW(bar, TB_GETRECT, kCmdZoomOut, reinterpret_cast<LPARAM>(&rc)));
    RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    std::vector<COLORREF> shades;
    int drawn = 0, coloured = 0;
    {
        CWindowDc dc(bar);
        // Two pixels are left out on each side, so that a button border does not count as part of
        // the picture.
        for (int y = rc.top + 2; y < rc.bottom - 2; ++y)
            for (int x = rc.left + 2; x < rc.right - 2; ++x) {
                const COLORREF c = GetPixel(dc.Get(), x, y);
                if (c == back || c == CLR_INVALID) continue;
                ++drawn;
                if (std::find(shades.begin(), shades.end(), c) == shades.end()) shades.push_back(c);
                // Grey, or on the olive face a grey moved toward it: no colour of its own.
                const int spread = std::max({GetRValue(c), GetGValue(c), GetBValue(c)}) -
                                   std::min({GetRValue(c), GetGValue(c), GetBValue(c)});
                const int backSpread = std::max({GetRValue(back), GetGValue(back), GetBValue(back)}) -
                                       std::min({GetRValue(back), GetGValue(back), GetBValue(back)});
                // Adds 1 for a pixel with more colour than the face explains. On RGB(155, 155,
                // 100) the face's spread is 55, so the limit is 55 / 2 + 3 = 30; on a pure grey
                // face it is 3.
                coloured += spread > backSpread / 2 + 3;
            }
    }
    EXPECT_GT(drawn, 20) << "no picture on the disabled button";
    EXPECT_GE(shades.size(), 4u) << "a plain square instead of a greyed picture";
    EXPECT_EQ(coloured, 0) << "coloured pixels on the disabled button";
}

INSTANTIATE_TEST_SUITE_P(Schemes, ThemedMainWindow, ::testing::Values(kThemeDark, kThemeBright, kThemeOlive),
                         [](const auto& info) {
                             // The name becomes the end of the test's name, so it must be unique
                             // and made of letters, digits or underscores.
                             return info.param == kThemeDark ? "dark" : info.param == kThemeBright ? "bright" : "olive";
                         });

TEST_F(ThemedDialogTest, BrightAndOliveSchemes) {
    Open(kThemeBright);
    RECT client{};
    GetClientRect(hwnd_, &client);
    EXPECT_EQ(DialogPixel(client.right - 3, client.bottom - 3), RGB(255, 255, 255));
    // The first scheme is taken down completely before Open installs the next. Both dialogs come
    // from the same template, so the client size read above still fits the second one.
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
        // Not there yet: the timer keeps running and Look tries again at the next tick.
        if (!box || !IsWindowVisible(box)) return;
        // Stopped before the work starts, so the box is examined once.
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
        // Posted, not sent, so the box handles OK and closes after this callback has returned.
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
};

TEST_F(ThemedDialogTest, MessageBoxesTakeTheSchemesColours) {
    ASSERT_TRUE(InstallThemeHook(nullptr, kThemeDark));
    // CLR_INVALID matches neither expected colour, so the test fails if Look never saw the box.
    BoxSeen::corner = BoxSeen::text = CLR_INVALID;
    // Without a window the id passed in is ignored; the system picks one, returns it and passes it
    // to Look.
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, BoxSeen::Look);
    MessageBoxW(nullptr, L"Colours of the scheme", L"Themed box", MB_OK);
    KillTimer(nullptr, timer);
    EXPECT_EQ(BoxSeen::corner, RGB(33, 33, 33));
    EXPECT_EQ(BoxSeen::text, RGB(255, 255, 255));
}

TEST_F(ThemedDialogTest, OneBrushPerColourAndMenusGetTheSchemesBackground) {
    // A first round fills the brush cache, so the counts below already include what stays
    // allocated.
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
    // A single object lost per round would add 20, well above the 3 allowed for unrelated changes.
    EXPECT_LE(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), gdi + 3);

    CWinCmdBar bar;
    HMENU top = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    AppendMenuW(sub, MF_STRING, 2, L"Inner");
    AppendMenuW(top, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"Outer");
    // Only the outer menu is passed; the loop below checks that the submenu got the brush too.
    ApplyMenuBackground(top);
    EXPECT_EQ(bar.Theme(), kThemeBright);
    for (HMENU m : {top, sub}) {
        MENUINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = MIM_BACKGROUND;
        ASSERT_TRUE(GetMenuInfo(m, &info));
        // Menus have their own shade: 240 here, while the bright dialog's background is 255.
        EXPECT_EQ(info.hbrBack, CachedSolidBrush(RGB(240, 240, 240)));
    }
    // Destroys the submenu as well, since it is attached to this one.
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
    // The same object reported the bright scheme above, so it follows the current scheme and does
    // not keep the one it was created under.
    EXPECT_EQ(bar.Theme(), 0);
    DestroyMenu(plain);
}

}  // namespace
