// The real main window (dialog 332) with its framework pictures: the caption
// toolbar's final buttons and images, the status toolbar's texts and link,
// and the header banner with and without the imaging library.
#include <gtest/gtest.h>

#include <vector>

#include "framework/dlg_base_win.h"
#include "framework/wstr_win.h"
#include "framework_test_env.h"
#include "mainwnd/main_dlg_win.h"
#include "mainwnd/shared_commands_win.h"
#include "mainwnd/tray_icon_win.h"

using namespace framework_test;

namespace {

// Lists the command ids from left to right, with 0 in place of a separator. The expected {32905,
// 1100, 33337, 0, 33335, 33336} therefore checks the gap's position as well as the buttons.
std::vector<int> ButtonIds(HWND tb) {
    std::vector<int> ids;
    const int n = static_cast<int>(SendMessageW(tb, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        TBBUTTON b{};
        SendMessageW(tb, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&b));
        ids.push_back((b.fsStyle & BTNS_SEP) ? 0 : b.idCommand);
    }
    return ids;
}

// TB_GETBITMAP takes the command id, not the button's position.
int ImageOf(HWND tb, int id) { return static_cast<int>(SendMessageW(tb, TB_GETBITMAP, id, 0)); }

std::wstring ButtonText(HWND tb, int id) {
    // Stays zeroed when the toolbar has no such button, so the caller gets an empty string and not
    // stale text.
    wchar_t text[256] = {};
    TBBUTTONINFOW info{};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_TEXT;
    info.pszText = text;
    info.cchText = 256;
    SendMessageW(tb, TB_GETBUTTONINFOW, id, reinterpret_cast<LPARAM>(&info));
    return text;
}

SIZE BitmapSize(HBITMAP bitmap) {
    BITMAP bm{};
    // A null or unreadable bitmap measures 0 by 0, which BitmapPixels turns into an empty result.
    if (!bitmap || !GetObjectW(bitmap, sizeof(bm), &bm)) return SIZE{0, 0};
    return SIZE{bm.bmWidth, bm.bmHeight};
}

// The 32-bit pixels of a bitmap, top row first.
std::vector<uint32_t> BitmapPixels(HBITMAP bitmap) {
    const SIZE size = BitmapSize(bitmap);
    if (size.cx <= 0 || size.cy <= 0) return {};
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = size.cx;
    // A negative height asks GetDIBits for rows from the top down; a positive one would deliver
    // them bottom first.
    bi.bmiHeader.biHeight = -size.cy;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    // At 32 bits a pixel the rows need no padding, so width times height is exactly the room
    // GetDIBits fills.
    std::vector<uint32_t> pixels(static_cast<size_t>(size.cx) * static_cast<size_t>(size.cy));
    HDC dc = GetDC(nullptr);
    const int rows = GetDIBits(dc, bitmap, 0, static_cast<UINT>(size.cy), pixels.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    // A partial read counts as a failure: the rows not copied would still be zero and could pass
    // for black pixels.
    return rows == size.cy ? pixels : std::vector<uint32_t>{};
}

// The real main window, with the status link's target in reach.
class MainWindow : public CMainDlg {
public:
    const std::u16string& LinkTarget() const { return statusLink.Target(); }
};

// Language and command handler are set before any window exists, because Open creates the dialog
// with its texts and toolbars. TearDown destroys the window first and then takes back the
// process-wide hooks, so the next test starts without them.
class MainBars : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureEnvironment();
        Lang().SetCurrentIndex(CLangArchive::kEnglish);
        SetSharedCommandHandler(&HandleSharedCommand);  // as the program's start-up does
    }
    void TearDown() override {
        // The window may already be gone, or never have been made if creation failed.
        if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
        SetImagingLibraryLoader(nullptr);
        SetSharedCommandHandler(nullptr);
        int code;
        // Repeats until no quit request is left, so that one caused by this test's window cannot
        // end the message loop of the next test.
        while (TakeQuit(&code)) {
        }
        Pump(0);
    }
    void Open() {
        hwnd_ = dlg_.Create(kMainDialogTemplate);
        ASSERT_NE(hwnd_, nullptr);
        Pump(50);
    }

    // Declared before dlg_, so it is built first and outlives the window object.
    IniFile ini_;
    MainWindow dlg_;
    HWND hwnd_ = nullptr;
};

TEST_F(MainBars, CaptionToolbarKeepsItsFinalButtonsAndShowsTheStates) {
    Open();
    HWND caption = dlg_.CaptionBar();
    ASSERT_NE(caption, nullptr) << "no caption toolbar";
    // After the framework's removals and the main window's own one.
    EXPECT_EQ(ButtonIds(caption), (std::vector<int>{32905, 1100, 33337, 0, 33335, 33336}));

    // Autostart: image 4 off, 6 on.
    EXPECT_FALSE(dlg_.AutostartOn());
    EXPECT_EQ(ImageOf(caption, 1100), 4);
    dlg_.SetAutostartState(true);
    EXPECT_EQ(ImageOf(caption, 1100), 6);
    dlg_.SetAutostartState(false);
    EXPECT_EQ(ImageOf(caption, 1100), 4);

    // Always on top: image 2 off, 3 on, and "Toop" follows.
    EXPECT_EQ(ImageOf(caption, kCmdAlwaysOnTop), 2);
    // SendMessage returns after the command has been handled, so image, window style and setting
    // can be checked straight away without pumping.
    SendMessageW(hwnd_, WM_COMMAND, kCmdAlwaysOnTop, 0);
    EXPECT_TRUE(dlg_.AlwaysOnTop());
    EXPECT_EQ(ImageOf(caption, kCmdAlwaysOnTop), 3);
    // Asks the window itself, since the dialog's flag and the button image could change without
    // the window really being topmost.
    EXPECT_NE(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_EQ(ini_.Read(L"Program", L"Toop"), L"1");
    SendMessageW(hwnd_, WM_COMMAND, kCmdAlwaysOnTop, 0);
    EXPECT_EQ(ImageOf(caption, kCmdAlwaysOnTop), 2);
    EXPECT_EQ(ini_.Read(L"Program", L"Toop"), L"0");

    // The autostart button carries text 207; the zoom buttons follow level 0.
    EXPECT_EQ(ButtonText(caption, 1100), W(LangText(207)));
    EXPECT_EQ(SendMessageW(caption, TB_ISBUTTONENABLED, kCmdZoomOut, 0), 0);
    EXPECT_NE(SendMessageW(caption, TB_ISBUTTONENABLED, kCmdZoomIn, 0), 0);
}

TEST_F(MainBars, StatusToolbarTextsAndLinkFollowTheLanguage) {
    Open();
    HWND status = dlg_.StatusBar();
    ASSERT_NE(status, nullptr) << "no status toolbar";
    EXPECT_EQ(ButtonIds(status), (std::vector<int>{1031, 32914}));
    // Its image list holds the three icons and is alive.
    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageW(status, TB_GETIMAGELIST, 0, 0));
    ASSERT_NE(images, nullptr);
    // The toolbar returns its stored handle even if the list behind it was destroyed; only a call
    // that uses the list shows that it still exists.
    EXPECT_EQ(ImageList_GetImageCount(images), 3);

    HWND link = GetDlgItem(hwnd_, kIdStatusLine);
    ASSERT_NE(link, nullptr);
    wchar_t text[64] = {};
    GetWindowTextW(link, text, 64);
    EXPECT_STREQ(text, L"Tallowmere");

    struct Case {
        int language;
        int notice;
        const char16_t* target;
        int targetText;
    };
    // Both rounds use the same open window, so the German one also proves that ApplyTexts replaces
    // texts already shown. Its link target must be text 23 followed by "/Danke".
    for (const Case& c : {Case{CLangArchive::kEnglish, 28, u"/Thanks", 24}, Case{CLangArchive::kGerman, 27, u"/Danke", 23}}) {
        SCOPED_TRACE(c.language);
        Lang().SetCurrentIndex(c.language);
        dlg_.ApplyTexts();
        EXPECT_EQ(ButtonText(status, 1031), W(AppInfoText(c.notice)));
        EXPECT_EQ(ButtonText(status, 32914), W(LangText(78)));
        // The status line covers the link's place exactly.
        RECT bar{}, line = DialogItemRect(hwnd_, kIdStatusLine);
        GetWindowRect(status, &bar);
        // GetWindowRect answers in screen coordinates. Mapped as two points, the rectangle moves
        // into the dialog's client coordinates, where it can be compared with the link's.
        MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&bar), 2);
        EXPECT_TRUE(EqualRect(&bar, &line));
        EXPECT_EQ(dlg_.LinkTarget(), std::u16string(AppInfoText(c.targetText)) + c.target);
    }
}

// A status toolbar whose icon list cannot be made keeps a list that lives.
TEST(StatusImages, FailedIconListLeavesTheBitmapListAlive) {
    // A toolbar does not own its image list, so some CImageListOwner has to keep the list alive
    // for as long as it is shown. The test hands the list from owner to owner and checks after
    // each step that the one shown is the one held.
    EnsureEnvironment();
    HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    HWND tb = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, WS_CHILD, 0, 0, 0, 0, parent, nullptr, nullptr, nullptr);
    ASSERT_NE(tb, nullptr);
    CImageListOwner bitmapImages(ImageList_Create(16, 15, ILC_COLOR32 | ILC_MASK, 2, 1));
    ASSERT_TRUE(bitmapImages);
    // Two blank images are enough: the count of 2 later tells this list from the icon list, which
    // has 3.
    ImageList_SetImageCount(bitmapImages.Get(), 2);
    SendMessageW(tb, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(bitmapImages.Get()));
    CImageListOwner owner;
    {
        // Release gives up the handle without destroying it, so only one owner will ever free the
        // list. The inner block then ends the life of `scoped`: had the list stayed there, the
        // toolbar would be left with a destroyed handle.
        CImageListOwner scoped(bitmapImages.Release());
        AttachStatusImages(tb, -1, -1, scoped, owner);  // no list of that size can be made
    }
    HIMAGELIST shown = reinterpret_cast<HIMAGELIST>(SendMessageW(tb, TB_GETIMAGELIST, 0, 0));
    EXPECT_EQ(shown, owner.Get()) << "the toolbar shows a list nobody owns";
    ASSERT_NE(owner.Get(), nullptr);
    EXPECT_EQ(ImageList_GetImageCount(owner.Get()), 2);

    // With a size that works the icons replace it.
    CImageListOwner fresh;
    // The roles move on by one: `owner` now holds the list being replaced and `fresh` receives the
    // icons.
    AttachStatusImages(tb, 16, 16, owner, fresh);
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(tb, TB_GETIMAGELIST, 0, 0)), fresh.Get());
    EXPECT_EQ(ImageList_GetImageCount(fresh.Get()), 3);
    // Takes the child toolbar with it, before `fresh` and `owner` free their lists at the end of
    // the test.
    DestroyWindow(parent);
}

// A loader that finds nothing, which makes the window take the path for a system without the
// library.
HMODULE NoImagingLibrary() { return nullptr; }

TEST_F(MainBars, BannerIsDrawnToTheControlSizeOrKeepsTheTemplateImage) {
    for (bool imaging : {true, false}) {
        SCOPED_TRACE(imaging ? "with the imaging library" : "without it");
        // Has to come before Create, because the banner is read back right after creation with no
        // pumping in between. A null loader selects the default one.
        SetImagingLibraryLoader(imaging ? nullptr : &NoImagingLibrary);
        CMainDlg dlg;
        HWND hwnd = dlg.Create(kMainDialogTemplate);
        ASSERT_NE(hwnd, nullptr);
        HWND banner = GetDlgItem(hwnd, kIdBanner);
        ASSERT_NE(banner, nullptr);
        const RECT rc = DialogItemRect(hwnd, kIdBanner);
        const SIZE shown =
            BitmapSize(reinterpret_cast<HBITMAP>(SendMessageW(banner, STM_GETIMAGE, IMAGE_BITMAP, 0)));
        // The template's own image (bitmap 214) is smaller than the control.
        HBITMAP fallback = static_cast<HBITMAP>(
            LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(214), IMAGE_BITMAP, 0, 0, 0));
        ASSERT_NE(fallback, nullptr);
        const SIZE original = BitmapSize(fallback);
        // Loaded without LR_SHARED, so this copy belongs to the test. The handle from STM_GETIMAGE
        // does not, and is left alone.
        DeleteObject(fallback);
        if (imaging) {
            EXPECT_EQ(shown.cx, rc.right - rc.left);
            EXPECT_EQ(shown.cy, rc.bottom - rc.top);
        } else {
            EXPECT_EQ(shown.cx, original.cx);
            EXPECT_EQ(shown.cy, original.cy);
        }
        // The window icons are there either way.
        EXPECT_NE(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0), 0);
        EXPECT_NE(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0), 0);
        DestroyWindow(hwnd);
        Pump(0);
    }
}

// The banner decoded ahead on a helper is the one drawn without it; a prefetch
// nobody took changes nothing.
TEST_F(MainBars, PrefetchedBannerIsTheBannerDrawnWithoutIt) {
    // Makes a fresh window, copies its banner's pixels while the window still lives, and destroys
    // it. A window that cannot be created gives an empty vector.
    auto drawnPixels = [] {
        CMainDlg dlg;
        HWND hwnd = dlg.Create(kMainDialogTemplate);
        if (!hwnd) return std::vector<uint32_t>{};
        auto pixels = BitmapPixels(
            reinterpret_cast<HBITMAP>(SendDlgItemMessageW(hwnd, kIdBanner, STM_GETIMAGE, IMAGE_BITMAP, 0)));
        DestroyWindow(hwnd);
        Pump(0);
        return pixels;
    };
    const std::vector<uint32_t> plain = drawnPixels();
    // Without this check two failed drawings would compare as equal, empty against empty, and the
    // test would pass.
    ASSERT_FALSE(plain.empty());
    {
        // The first window in this scope can use the prefetched banner; the second finds it taken
        // and has to draw its own.
        CHeaderBannerPrefetch prefetch;
        EXPECT_EQ(drawnPixels(), plain) << "prefetched";
        EXPECT_EQ(drawnPixels(), plain) << "after the prefetch was taken";
    }
    { CHeaderBannerPrefetch untaken; }
    EXPECT_EQ(drawnPixels(), plain) << "after an untaken prefetch";
}

}  // namespace
