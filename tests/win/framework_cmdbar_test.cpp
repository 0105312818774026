/*
 * Checks the owner-drawn command bar on three levels: the records it attaches to menu items, the
 * pixels it draws, and its behaviour inside a live dialog. The item tests convert popups, look up
 * records through the item data and draw into an ItemCanvas. The dialog tests queue keys before
 * opening a menu, because the menu loop does not return until the menu closes, then compare the
 * popups and commands that BarDialog recorded on the way to its base class. The last test calls
 * the keyboard handler directly with key data built by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/brush_cache_win.h"
#include "framework/cmdbar_win.h"
#include "framework/dlg_base_win.h"
#include "framework/menu_rules.h"
#include "framework/theme_colors.h"
#include "framework/wstr_win.h"
#include "framework_test_env.h"

using namespace framework_test;

namespace {

// The buffer starts zeroed, so an item without a string, such as a separator, yields an empty one.
std::wstring MenuString(HMENU menu, UINT pos) {
    wchar_t text[128] = {};
    GetMenuStringW(menu, pos, text, 128, MF_BYPOSITION);
    return text;
}

MENUITEMINFOW ItemInfo(HMENU menu, UINT pos) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_ID;
    // TRUE makes pos a position, which also reaches separators and cascades that have no command
    // id of their own.
    GetMenuItemInfoW(menu, pos, TRUE, &info);
    return info;
}

// A 16 x 16 icon of one colour.
HICON SolidIcon(COLORREF rgb) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = 16;
    bi.bmiHeader.biHeight = -16;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    CGdiObject<HBITMAP> color(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    auto* px = static_cast<DWORD*>(bits);
    // A COLORREF holds red in its low byte, while a 32-bit DIB pixel holds blue there, so the
    // channels are swapped and alpha is set to opaque. RGB(0, 200, 0) becomes 0xFF00C800.
    const DWORD value = 0xFF000000u | (GetRValue(rgb) << 16) | (GetGValue(rgb) << 8) | GetBValue(rgb);
    for (int i = 0; i < 256; ++i) px[i] = value;
    CGdiObject<HBITMAP> mask(CreateBitmap(16, 16, 1, 1, nullptr));
    {
        // Black mask bits make the whole icon opaque. The block puts an end to the selection
        // before the mask is handed to CreateIconIndirect.
        CMemoryDc dc(nullptr);
        CSelectObject sel(dc.Get(), mask.Get());
        PatBlt(dc.Get(), 0, 0, 16, 16, BLACKNESS);
    }
    ICONINFO ii{};
    ii.fIcon = TRUE;
    ii.hbmColor = color.Get();
    ii.hbmMask = mask.Get();
    // The system copies both bitmaps, so the local ones may go on return. The caller owns the icon
    // and has to destroy it.
    return CreateIconIndirect(&ii);
}

TEST(CmdBarItems, ConversionKeepsStringsAndGivesEachItemARecord) {
    CWinCmdBar bar;
    CIconHandle icon(SolidIcon(RGB(0, 200, 0)));
    ASSERT_EQ(bar.AddIcon(icon.Get(), 100), 100u);
    HMENU popup = CreatePopupMenu();
    // Once appended to popup, this menu belongs to it, so the single DestroyMenu at the end frees
    // both.
    HMENU sub = CreatePopupMenu();
    AppendMenuW(sub, MF_STRING, 300, L"Inner");
    AppendMenuW(popup, MF_STRING, 100, L"&Open\tCtrl+O");
    AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(popup, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"More");
    AppendMenuW(popup, MF_STRING | MF_CHECKED, 200, L"Checked");
    bar.ConvertPopup(popup);
    // The separator and the cascade's own entry count, but the "Inner" item inside the cascade
    // does not.
    EXPECT_EQ(bar.LiveRecordCount(), 4u);
    const std::vector<std::wstring> texts = {L"&Open\tCtrl+O", L"", L"More", L"Checked"};
    // Icons are matched by command id: item 100 gets the first table entry, and -1 means no icon.
    const std::vector<int> images = {0, -1, -1, -1};
    for (UINT i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // The strings stay for tooltips and lookups by command.
        EXPECT_EQ(MenuString(popup, i), texts[i]);
        const MENUITEMINFOW info = ItemInfo(popup, i);
        EXPECT_TRUE(info.fType & MFT_OWNERDRAW);
        const MenuItemRecord* record = bar.FindRecord(info.dwItemData);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->magic, MenuItemRecord::kMagic);
        EXPECT_EQ(record->text, texts[i]);
        EXPECT_EQ(record->image, images[i]);
        EXPECT_EQ(record->menu, popup);
    }
    // Owner drawing is added to the separator type and does not replace it.
    EXPECT_TRUE(ItemInfo(popup, 1).fType & MFT_SEPARATOR);
    wchar_t byCommand[64] = {};
    GetMenuStringW(popup, 200, byCommand, 64, MF_BYCOMMAND);
    EXPECT_STREQ(byCommand, L"Checked");
    // Converted items are left alone; the cascade is converted when it opens.
    bar.ConvertPopup(popup);
    EXPECT_EQ(bar.LiveRecordCount(), 4u);
    EXPECT_FALSE(ItemInfo(sub, 0).fType & MFT_OWNERDRAW);
    DestroyMenu(popup);
}

TEST(CmdBarItems, DataOfItemsTheBarDidNotConvertIsNeverRead) {
    CWinCmdBar bar;
    // Looks like a record, magic included, but the bar never made it.
    MenuItemRecord foreign;
    // A check of the magic number alone would accept this object, so the lookup must go by the
    // pointer values the bar handed out.
    foreign.text = L"foreign";
    EXPECT_EQ(bar.FindRecord(reinterpret_cast<ULONG_PTR>(&foreign)), nullptr);
    EXPECT_EQ(bar.FindRecord(0x12345678), nullptr);  // would crash if dereferenced
    EXPECT_EQ(bar.FindRecord(0), nullptr);
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ODT_MENU;
    mis.itemData = 0x12345678;
    LRESULT result = 0;
    // FALSE tells the caller that the message was not handled, so items the bar does not know are
    // left to others.
    EXPECT_FALSE(bar.OnOwnerMessage(nullptr, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis), result));
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_MENU;
    dis.itemData = reinterpret_cast<ULONG_PTR>(&foreign);
    EXPECT_FALSE(bar.OnOwnerMessage(nullptr, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis), result));
}

TEST(CmdBarItems, AttachingAnotherMenuFreesTheOldTreesRecords) {
    CWinCmdBar bar;
    // Builds a top level with one popup "A", which holds a plain item and a cascade with one more
    // item.
    auto makeTree = [] {
        HMENU top = CreateMenu();
        HMENU a = CreatePopupMenu();
        HMENU deep = CreatePopupMenu();
        AppendMenuW(deep, MF_STRING, 11, L"Deep");
        AppendMenuW(a, MF_STRING, 10, L"A1");
        AppendMenuW(a, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(deep), L"Deeper");
        AppendMenuW(top, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(a), L"A");
        return top;
    };
    HMENU first = makeTree();
    bar.AttachMenu(first);
    HMENU a = GetSubMenu(first, 0);
    bar.ConvertPopup(a);
    bar.ConvertPopup(GetSubMenu(a, 1));
    // Two items in "A" and one in the cascade. The top level itself was not converted.
    EXPECT_EQ(bar.LiveRecordCount(), 3u);
    // A menu of someone else's that borrows a popup of the tree.
    HMENU second = makeTree();
    bar.AttachMenu(second);
    EXPECT_EQ(bar.LiveRecordCount(), 0u);
    // Attaching a new menu destroys the previous one, so a caller must not use the old handle
    // afterwards.
    EXPECT_FALSE(IsMenu(first));
    EXPECT_EQ(bar.Menu(), second);
    EXPECT_EQ(bar.ItemCount(), 1);
    // Records of menus destroyed by their owners go at the next attach.
    HMENU loose = CreatePopupMenu();
    AppendMenuW(loose, MF_STRING, 5, L"Loose");
    bar.ConvertPopup(loose);
    EXPECT_EQ(bar.LiveRecordCount(), 1u);
    DestroyMenu(loose);
    // Attaching the menu that is already attached still clears stale records, but must not destroy
    // that menu, as the last check shows.
    bar.AttachMenu(second);
    EXPECT_EQ(bar.LiveRecordCount(), 0u);
    EXPECT_TRUE(IsMenu(second));
}

TEST(CmdBarItems, IconTableHoldsAtMost256Entries) {
    CWinCmdBar bar;
    CIconHandle icon(SolidIcon(RGB(10, 20, 30)));
    // The same icon is added under 256 different commands and takes a new slot each time, giving
    // ids 1000 to 1255 the indexes 0 to 255.
    for (UINT i = 0; i < 256; ++i) ASSERT_EQ(bar.AddIcon(icon.Get(), 1000 + i), 1000 + i) << i;
    // Success returns the command id, so 0 marks the refusal, and the refused command must not be
    // found later.
    EXPECT_EQ(bar.AddIcon(icon.Get(), 5000), 0u);
    EXPECT_EQ(bar.IconIndex(5000), -1);
    EXPECT_EQ(bar.IconIndex(1000), 0);
    EXPECT_EQ(bar.IconIndex(1255), 255);
    EXPECT_EQ(ImageList_GetImageCount(bar.ImageList()), 256);
    EXPECT_EQ(bar.AddIcon(nullptr, 7), 0u);
}

// --- Drawing into a memory device context ---------------------------------

class ItemCanvas {
public:
    static constexpr int kWidth = 220;
    static constexpr int kHeight = 24;
    ItemCanvas() : dc_(nullptr) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = kWidth;
        bi.bmiHeader.biHeight = -kHeight;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap_.Reset(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
        // The previous bitmap is kept because a bitmap still selected into a device context cannot
        // be deleted.
        old_ = SelectObject(dc_.Get(), bitmap_.Get());
        // Something no drawing produces, so an unpainted background shows.
        RECT all{0, 0, kWidth, kHeight};
        FillRect(dc_.Get(), &all, CachedSolidBrush(RGB(1, 2, 3)));
    }
    // Runs before the members are destroyed, so bitmap_ is already deselected when it is released,
    // and dc_ goes last.
    ~ItemCanvas() { SelectObject(dc_.Get(), old_); }
    HDC Dc() const { return dc_.Get(); }
    COLORREF At(int x, int y) const { return GetPixel(dc_.Get(), x, y); }
    // The right and bottom edges are exclusive, as usual for a RECT.
    bool AnyInRect(const RECT& r, COLORREF c) const {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (At(x, y) == c) return true;
        return false;
    }

private:
    CMemoryDc dc_;
    CGdiObject<HBITMAP> bitmap_;
    HGDIOBJ old_ = nullptr;
};

// One drawing situation: state is passed on as the item state, while icon and separator select
// which prepared record is drawn.
struct DrawCase {
    const char* name;
    UINT state;  // ODS_*
    bool icon;
    bool separator;
};

TEST(CmdBarItems, DrawMenuItemColoursCheckMarkIconAndSeparatorPerTheme) {
    CWinCmdBar bar;
    // Crisp glyphs, so the text colour shows in whole pixels.
    LOGFONTW lf{};
    lf.lfHeight = -13;
    lf.lfWeight = FW_BOLD;
    lf.lfQuality = NONANTIALIASED_QUALITY;
    lstrcpyW(lf.lfFaceName, L"Tahoma");
    CGdiObject<HFONT> font(CreateFontIndirectW(&lf));
    bar.SetMenuFont(font.Get(), lf);
    CIconHandle icon(SolidIcon(RGB(0, 200, 0)));
    ASSERT_EQ(bar.AddIcon(icon.Get(), 100), 100u);
    HMENU popup = CreatePopupMenu();
    // Both items share the same text, so the icon is the only difference between their records.
    // The tab separates the label from the accelerator.
    AppendMenuW(popup, MF_STRING, 100, L"IIII\tHH");  // has the icon
    AppendMenuW(popup, MF_STRING, 101, L"IIII\tHH");  // has none
    AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
    bar.ConvertPopup(popup);
    const MenuItemRecord* withIcon = bar.FindRecord(ItemInfo(popup, 0).dwItemData);
    const MenuItemRecord* plain = bar.FindRecord(ItemInfo(popup, 1).dwItemData);
    const MenuItemRecord* separator = bar.FindRecord(ItemInfo(popup, 2).dwItemData);
    ASSERT_TRUE(withIcon && plain && separator);

    const DrawCase cases[] = {
        {"plain", 0, false, false},
        {"selected", ODS_SELECTED, false, false},
        {"grey", ODS_GRAYED, false, false},
        {"grey+selected", ODS_GRAYED | ODS_SELECTED, false, false},
        {"checked", ODS_CHECKED, false, false},
        {"checked with icon", ODS_CHECKED, true, false},
        {"icon", 0, true, false},
        {"grey icon", ODS_GRAYED, true, false},
        {"separator", 0, false, true},
    };
    const auto& rows = CheckMarkRows();
    for (int theme : {0, 1, 2}) {
        bar.SetTheme(theme);
        for (const DrawCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " theme " + std::to_string(theme));
            // A new canvas for each case keeps pixels of the previous drawing from satisfying a
            // check.
            ItemCanvas canvas;
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_MENU;
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = c.state;
            dis.hDC = canvas.Dc();
            dis.rcItem = RECT{0, 0, ItemCanvas::kWidth, ItemCanvas::kHeight};
            const MenuItemRecord& record = c.separator ? *separator : c.icon ? *withIcon : *plain;
            // The structure carries the same record that is passed as the second argument, as it
            // would in a real WM_DRAWITEM.
            dis.itemData = reinterpret_cast<ULONG_PTR>(&record);
            bar.DrawMenuItem(dis, record);

            const bool selected = c.state & ODS_SELECTED;
            const bool grey = c.state & ODS_GRAYED;
            // The expected background: the highlight colour when selected, the system menu colour
            // in theme 0, and the scheme's own otherwise. ThemedMenuBackground is dereferenced, so
            // it is asked only for themes 1 and 2.
            const COLORREF back = selected ? bar.MenuColor(COLOR_MENUHILIGHT)
                                  : theme == 0 ? GetSysColor(COLOR_MENU)
                                               : *ThemedMenuBackground(theme);
            // Background inside the frame, right of the text and left of the accelerator.
            EXPECT_EQ(canvas.At(ItemCanvas::kWidth / 2 + 20, 2), back);
            // The literal colours pin the schemes down; without them the test would compare the
            // bar's colours only with themselves.
            if (theme == 1) EXPECT_EQ(back, selected ? RGB(128, 128, 128) : RGB(0, 0, 0));
            if (theme == 2) EXPECT_EQ(back, selected ? RGB(255, 0, 0) : RGB(240, 240, 240));
            // The corner pixel belongs to the selection frame, which has a colour different from
            // the fill in the dark scheme's neighbours and in theme 0 comes from the system.
            if (selected) EXPECT_EQ(canvas.At(0, 0), theme ? RGB(128, 128, 128) : GetSysColor(COLOR_HIGHLIGHT));
            const int mid = ItemCanvas::kHeight / 2;
            if (c.separator) {
                if (theme != 0) {
                    // With a height of 24 the middle is row 12. The themed line runs there and
                    // starts 10 pixels in, so column 5 still shows the background.
                    EXPECT_EQ(canvas.At(50, mid), RGB(128, 128, 128));
                    EXPECT_EQ(canvas.At(5, mid), back);  // 10 pixels in from the side
                } else {
                    // Theme 0 draws its shadow line one row higher, at row 11, and leaves column 2
                    // free.
                    EXPECT_EQ(canvas.At(50, mid - 1), GetSysColor(COLOR_BTNSHADOW));
                    EXPECT_EQ(canvas.At(2, mid - 1), back);
                }
                // A separator has no text, icon or check mark, so the remaining checks do not
                // apply.
                continue;
            }
            COLORREF text = bar.MenuColor(MenuTextColorIndex(grey, selected));
            // Grey on the dark schemes' grey highlight would vanish: it is lightened.
            if (selected) text = ReadableOn(text, back);
            if (theme == 1)
                EXPECT_EQ(text, grey ? (selected ? RGB(192, 192, 192) : RGB(128, 128, 128))
                                     : selected ? RGB(255, 255, 125) : RGB(255, 255, 255));
            if (theme == 2) EXPECT_EQ(text, grey ? RGB(128, 128, 128) : selected ? RGB(255, 255, 125) : RGB(0, 0, 0));
            const bool checked = c.state & ODS_CHECKED;
            // Positions are computed from the bar's column width and the system's small icon size
            // instead of being fixed, so the pixel checks follow the machine's metrics.
            const MenuItemLayout layout =
                LayoutMenuItem({0, 0, ItemCanvas::kWidth, ItemCanvas::kHeight}, bar.IconColumn(), bar.MinItemHeight(),
                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), c.icon, checked);
            // Text left, accelerator right-aligned, both in the text colour.
            const RECT left{layout.text.left, 0, layout.text.left + 30, ItemCanvas::kHeight};
            const RECT right{layout.text.right - 30, 0, layout.text.right, ItemCanvas::kHeight};
            EXPECT_TRUE(canvas.AnyInRect(left, text));
            EXPECT_TRUE(canvas.AnyInRect(right, text));
            // Nothing of the text right of its rectangle (inside the selection frame).
            EXPECT_FALSE(canvas.AnyInRect(RECT{layout.text.right, 1, ItemCanvas::kWidth - 1, ItemCanvas::kHeight - 1}, text));
            // Icon unless grey.
            const COLORREF iconPixel = canvas.At(layout.image.left + 8, layout.image.top + 8);
            if (c.icon && !grey)
                EXPECT_EQ(iconPixel, RGB(0, 200, 0));
            else if (!checked)
                EXPECT_EQ(iconPixel, back);
            // The check mark pixel by pixel; with an icon 16 pixels further right.
            if (checked) {
                // The mark is centred in the icon column and moves 16 pixels right when there is
                // an icon. With a column of 24 and a mark of 8, it would start at 8 or at 24.
                EXPECT_EQ(layout.checkMark.left, (c.icon ? 16 : 0) + (bar.IconColumn() - kCheckMarkSize) / 2);
                for (int y = 0; y < kCheckMarkSize; ++y)
                    for (int x = 0; x < kCheckMarkSize; ++x) {
                        // Pixels marked X must have the text colour, and the others must not.
                        // Unmarked pixels that fall on the icon are skipped, because the icon
                        // decides their colour.
                        const COLORREF px = canvas.At(layout.checkMark.left + x, layout.checkMark.top + y);
                        if (rows[y][x] == 'X')
                            EXPECT_EQ(px, text) << x << "," << y;
                        else if (!c.icon || layout.checkMark.left + x >= layout.image.right)
                            EXPECT_NE(px, text) << x << "," << y;
                    }
            }
        }
    }
    DestroyMenu(popup);
}

TEST(CmdBarItems, TheDefaultItemIsDrawnBold) {
    CWinCmdBar bar;
    LOGFONTW lf{};
    lf.lfHeight = -13;
    lf.lfWeight = FW_NORMAL;
    lf.lfQuality = NONANTIALIASED_QUALITY;
    lstrcpyW(lf.lfFaceName, L"Tahoma");
    CGdiObject<HFONT> font(CreateFontIndirectW(&lf));
    bar.SetMenuFont(font.Get(), lf);
    HMENU popup = CreatePopupMenu();
    // Equal captions, so a difference in ink or width can come only from the font weight.
    AppendMenuW(popup, MF_STRING, 1, L"English");
    AppendMenuW(popup, MF_STRING, 2, L"English");
    // FALSE makes 2 a command id and not a position; the default item is therefore the one at
    // position 1.
    SetMenuDefaultItem(popup, 2, FALSE);
    bar.ConvertPopup(popup);
    auto inkOf = [&](UINT pos) {
        const MenuItemRecord* record = bar.FindRecord(ItemInfo(popup, pos).dwItemData);
        EXPECT_NE(record, nullptr);
        // EXPECT_NE does not stop the lambda, so a missing record returns here before it would be
        // dereferenced.
        if (!record) return 0;
        ItemCanvas canvas;
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_MENU;
        dis.hDC = canvas.Dc();
        dis.rcItem = RECT{0, 0, ItemCanvas::kWidth, ItemCanvas::kHeight};
        bar.DrawMenuItem(dis, *record);
        // Every pixel the text touched (the bold font may be smoothed).
        int ink = 0;
        // Counts whatever differs from the menu colour. The canvas starts in another colour, so
        // this relies on the item painting its whole background first.
        for (int y = 0; y < ItemCanvas::kHeight; ++y)
            for (int x = 0; x < ItemCanvas::kWidth; ++x) ink += canvas.At(x, y) != GetSysColor(COLOR_MENU);
        return ink;
    };
    // The margin of 10 pixels keeps a tiny rendering difference from passing as bold.
    EXPECT_GT(inkOf(1), inkOf(0) + 10);
    // The bold item is measured with the bold font, so it is wider.
    MEASUREITEMSTRUCT plain{}, bold{};
    plain.CtlType = bold.CtlType = ODT_MENU;
    plain.itemData = ItemInfo(popup, 0).dwItemData;
    bold.itemData = ItemInfo(popup, 1).dwItemData;
    LRESULT result = 0;
    ASSERT_TRUE(bar.OnOwnerMessage(nullptr, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&plain), result));
    ASSERT_TRUE(bar.OnOwnerMessage(nullptr, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&bold), result));
    EXPECT_GT(bold.itemWidth, plain.itemWidth);
    DestroyMenu(popup);
}

// --- The bar inside a framework dialog -------------------------------------

class BarDialog : public CDlgBase {
public:
    HWND Open() {
        // Kept in a member so that the template bytes last as long as the dialog object and not
        // just for this call.
        bytes_ = TestTemplate();
        return CreateFromMemory(1, bytes_.data(), bytes_.size());
    }
    // Notes commands and opening popups before the base class sees them, then passes each message
    // on unchanged. A popup is therefore recorded even if its handling closes it again.
    bool RouteMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (msg == WM_COMMAND) commands.push_back(LOWORD(wParam));
        if (msg == WM_INITMENUPOPUP) popups.push_back(reinterpret_cast<HMENU>(wParam));
        return CDlgBase::RouteMessage(msg, wParam, lParam, result);
    }
    std::vector<WORD> commands;
    std::vector<HMENU> popups;  // in the order they opened

private:
    std::vector<uint8_t> bytes_;
};

class CmdBarDialog : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureEnvironment();
        SetSharedCommandHandler(nullptr);
        hwnd_ = dlg_.Open();
        ASSERT_NE(hwnd_, nullptr);
        ShowWindow(hwnd_, SW_SHOW);
        SetForegroundWindow(hwnd_);
        Pump(50);
        // Opening and activating the window may already produce commands; clearing them leaves a
        // test with its own only.
        dlg_.commands.clear();
    }
    void TearDown() override {
        if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
        int code;
        // A quit message left in the thread's queue would reach the next test's message loop, so
        // the queue is emptied after the window is gone.
        while (TakeQuit(&code)) {
        }
        Pump(0);
    }
    // Keys the next menu loop finds waiting.
    void QueueKeys(std::initializer_list<WPARAM> keys) {
        // Posted and not sent: the keys wait in the thread's queue until the menu's modal loop
        // fetches them. Queuing them after opening would be too late, as the opening call blocks.
        for (WPARAM k : keys) PostMessageW(dlg_.CmdBar().MenuBar(), WM_KEYDOWN, k, 0);
    }

    // Declared before the dialog, so it is constructed first and destroyed last.
    IniFile ini_;
    BarDialog dlg_;
    HWND hwnd_ = nullptr;
};

TEST_F(CmdBarDialog, ArrowKeysMoveToTheNeighbouringPopupsAndWrap) {
    CWinCmdBar& bar = dlg_.CmdBar();
    HMENU menu = bar.Menu();
    const int n = bar.ItemCount();
    ASSERT_GE(n, 3);
    struct Case {
        WPARAM key;
        int from, to;
    };
    // Covers both wraps and both plain moves. With three entries, Left from 0 leads to 2 and Right
    // from 2 leads to 0.
    const Case cases[] = {{VK_LEFT, 0, n - 1}, {VK_RIGHT, n - 1, 0}, {VK_RIGHT, 0, 1}, {VK_LEFT, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + (c.key == VK_LEFT ? " left" : " right"));
        dlg_.popups.clear();
        QueueKeys({c.key});
        bar.OpenPopup(c.from);  // back when the key closed it
        // At this point the index has only been moved and not yet wrapped: Left from 0 gives -1,
        // and Right from the last gives n. The neighbour opens, and the index is brought into
        // range, while messages are pumped below.
        EXPECT_EQ(bar.CurrentIndex(), c.from + (c.key == VK_LEFT ? -1 : 1));
        PostMessageW(bar.MenuBar(), WM_KEYDOWN, VK_ESCAPE, 0);  // for the next popup
        Pump(150);
        // Exactly two popups in this order: the starting one and its neighbour, with nothing
        // opened twice or in between.
        EXPECT_EQ(dlg_.popups, (std::vector<HMENU>{GetSubMenu(menu, c.from), GetSubMenu(menu, c.to)}));
        EXPECT_EQ(bar.CurrentIndex(), c.to);
        EXPECT_EQ(bar.TrackedIndex(), -1);
    }
    // Right on an item with a cascade opens the cascade, and Left closes only it.
    dlg_.popups.clear();
    // Down selects the first item, Right opens its cascade, Left closes that, and Escape closes
    // the popup itself.
    QueueKeys({VK_DOWN, VK_RIGHT, VK_LEFT, VK_ESCAPE});
    bar.OpenPopup(0);
    Pump(150);
    HMENU program = GetSubMenu(menu, 0);
    // A Left that also reached the bar would have added a neighbouring popup to this list.
    EXPECT_EQ(dlg_.popups, (std::vector<HMENU>{program, GetSubMenu(program, 0)}));
    EXPECT_EQ(bar.CurrentIndex(), 0);
    // A menu chosen from has no bar navigation.
    dlg_.popups.clear();
    HMENU popup = CreatePopupMenu();
    AppendMenuW(popup, MF_STRING, 9, L"Nine");
    QueueKeys({VK_LEFT, VK_ESCAPE});
    // Left finds no neighbour here and Escape cancels, which is answered with 0.
    EXPECT_EQ(bar.ChooseFromMenu(popup, 100, 100, TPM_RETURNCMD), 0u);
    Pump(150);
    EXPECT_EQ(dlg_.popups, (std::vector<HMENU>{popup}));
    DestroyMenu(popup);
}

TEST_F(CmdBarDialog, ChosenEntriesComeBackOnlyAsTheAnswer) {
    CWinCmdBar& bar = dlg_.CmdBar();
    const size_t before = bar.LiveRecordCount();
    HMENU popup = CreatePopupMenu();
    AppendMenuW(popup, MF_STRING, 1, L"One");
    AppendMenuW(popup, MF_STRING, 2, L"Two");
    // The second Down lands on "Two", whose id 2 equals IDCANCEL. Sent to the dialog as a command,
    // it would close or hide it, which makes a stray command visible.
    QueueKeys({VK_DOWN, VK_DOWN, VK_RETURN});
    // Even without the flag the id is answered, not sent.
    const UINT chosen = bar.ChooseFromMenu(popup, 100, 100, TPM_LEFTALIGN);
    // Gives a wrongly posted command time to arrive before the recorded ones are examined.
    Pump(50);
    EXPECT_EQ(chosen, 2u);
    EXPECT_TRUE(IsWindow(hwnd_));  // IDCANCEL would have hidden or closed it
    // Other commands are tolerated; only the two ids of this menu must not show up.
    for (WORD id : dlg_.commands) EXPECT_TRUE(id != 1 && id != 2) << id;
    // The menu's own records went with the menu; its items are plain again.
    EXPECT_EQ(bar.LiveRecordCount(), before);
    EXPECT_FALSE(ItemInfo(popup, 0).fType & MFT_OWNERDRAW);
    DestroyMenu(popup);
}

TEST_F(CmdBarDialog, NothingGrowsOverTextChangesAndTrayMenus) {
    CWinCmdBar& bar = dlg_.CmdBar();
    // One round changes the texts, which rebuilds the menu, and then opens and closes the tray
    // menu by keyboard. The keys go first because showing the menu blocks until it closes.
    auto round = [&] {
        dlg_.ApplyTexts();
        // Open the borrowed Program cascade (converted as it opens), then close both.
        QueueKeys({VK_DOWN, VK_RIGHT, VK_ESCAPE, VK_ESCAPE});
        dlg_.ShowTrayMenu();
        Pump(5);
    };
    // The first round fills caches and creates whatever is made on first use, so the baseline is
    // taken after it.
    round();
    const size_t records = bar.LiveRecordCount();
    EXPECT_GT(records, 0u);  // the Program popup's items were converted
    const DWORD gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    const DWORD user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    const size_t brushes = CachedBrushCount();
    for (int i = 0; i < 100; ++i) round();
    // Only the bar's own Program popup keeps records; the tray level's are gone each time.
    EXPECT_EQ(bar.LiveRecordCount(), records);
    // A slack of 5 absorbs incidental objects, while a leak of a single object per round would add
    // 100.
    EXPECT_LE(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), gdi + 5);
    EXPECT_LE(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), user + 5);
    EXPECT_EQ(CachedBrushCount(), brushes);
    for (int i = 0; i < 100; ++i) dlg_.ApplyTexts();
    // Text changes alone open no popup, so there may be fewer records than before but not more.
    EXPECT_LE(bar.LiveRecordCount(), records);
}

TEST_F(CmdBarDialog, MnemonicsOpenPopupsAndRightButtonsSendTheirCommand) {
    CWinCmdBar& bar = dlg_.CmdBar();
    // The low word carries the character and the high word the menu type. The answer packs
    // MNC_CLOSE into its high word, which ends the system's menu mode, since the bar acts on the
    // letter itself.
    LRESULT r = SendMessageW(hwnd_, WM_MENUCHAR, MAKEWPARAM(L'x', MF_SYSMENU), 0);
    EXPECT_EQ(r, MAKELRESULT(1, MNC_CLOSE));
    EXPECT_EQ(TakePostedCommand(hwnd_), kCmdExit);
    r = SendMessageW(hwnd_, WM_MENUCHAR, MAKEWPARAM(L'I', 0), 0);
    EXPECT_EQ(r, MAKELRESULT(1, MNC_CLOSE));
    EXPECT_EQ(bar.CurrentIndex(), 1);  // "Info"
    MSG msg;
    // The popup is asked for with its first item selected.
    EXPECT_TRUE(PeekMessageW(&msg, bar.MenuBar(), CWinCmdBar::kTrackMessage, CWinCmdBar::kTrackMessage, PM_REMOVE));
    EXPECT_EQ(msg.wParam, CWinCmdBar::kTrackSelectFirst);
    // No entry has this letter, so the system is told to ignore it, and neither a popup nor a
    // command results.
    EXPECT_EQ(SendMessageW(hwnd_, WM_MENUCHAR, MAKEWPARAM(L'q', 0), 0), MNC_IGNORE);
    // Buttons of others are refused by the menu toolbar.
    const LRESULT count = SendMessageW(bar.MenuBar(), TB_BUTTONCOUNT, 0, 0);
    TBBUTTON b{};
    b.idCommand = 777;
    b.fsState = TBSTATE_ENABLED;
    b.iString = reinterpret_cast<INT_PTR>(L"intruder");
    // The message reports success although nothing is added, so the sender sees no error; the
    // unchanged count is what proves the refusal.
    EXPECT_TRUE(SendMessageW(bar.MenuBar(), TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&b)));
    EXPECT_EQ(SendMessageW(bar.MenuBar(), TB_BUTTONCOUNT, 0, 0), count);
}

}  // namespace

namespace {

// Key data as the keyboard hook gets it from a keyboard: repeat count 1, the scan code.
LPARAM KeyData(WPARAM vk, bool release) {
    // The scan code sits in bits 16 to 23, and a release also sets bits 30 and 31. With scan code
    // 0x38 for Alt, pressing gives 0x00380001 and releasing 0xC0380001. The constant is unsigned,
    // so it is not sign-extended in a 64-bit LPARAM.
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(static_cast<UINT>(vk), MAPVK_VK_TO_VSC)) << 16;
    return 1 | scan | (release ? static_cast<LPARAM>(0xC0000000u) : 0);
}

bool TakeTrackRequest(HWND bar, WPARAM* wParam) {
    MSG msg;
    // Removes one request at most and looks for nothing else. Without a request, the output value
    // is left untouched.
    if (!PeekMessageW(&msg, bar, CWinCmdBar::kTrackMessage, CWinCmdBar::kTrackMessage, PM_REMOVE)) return false;
    *wParam = msg.wParam;
    return true;
}

TEST_F(CmdBarDialog, AltAloneHighlightsTheFirstButtonAndDownAsksForItsPopup) {
    CWinCmdBar& bar = dlg_.CmdBar();
    ASSERT_EQ(GetActiveWindow(), hwnd_);
    HWND tb = bar.MenuBar();
    // Alt goes down to the window, its release is the bar's.
    EXPECT_FALSE(bar.OnKeyEvent(VK_MENU, KeyData(VK_MENU, false)));
    EXPECT_TRUE(bar.OnKeyEvent(VK_MENU, KeyData(VK_MENU, true)));
    EXPECT_EQ(bar.KeyboardHighlight(), 0);
    EXPECT_EQ(SendMessageW(tb, TB_GETHOTITEM, 0, 0), 0);
    // A handled press returns true and is kept from the window, while the release of the same
    // arrow key is let through.
    EXPECT_TRUE(bar.OnKeyEvent(VK_RIGHT, KeyData(VK_RIGHT, false)));
    EXPECT_EQ(SendMessageW(tb, TB_GETHOTITEM, 0, 0), 1);
    EXPECT_FALSE(bar.OnKeyEvent(VK_RIGHT, KeyData(VK_RIGHT, true)));
    WPARAM how = 0;
    // Moving the highlight must not ask for a popup; only Down does that.
    EXPECT_FALSE(TakeTrackRequest(tb, &how));
    EXPECT_TRUE(bar.OnKeyEvent(VK_DOWN, KeyData(VK_DOWN, false)));
    ASSERT_TRUE(TakeTrackRequest(tb, &how));
    EXPECT_EQ(how, CWinCmdBar::kTrackSelectFirst);
    EXPECT_EQ(bar.CurrentIndex(), 1);
    // Asking for the popup ends the highlight mode, and the toolbar's hot item is cleared with it.
    EXPECT_EQ(bar.KeyboardHighlight(), -1);
    EXPECT_EQ(SendMessageW(tb, TB_GETHOTITEM, 0, 0), -1);

    // A letter in the mode is a mnemonic: "Info" opens, the right-hand "E&xit" runs.
    EXPECT_FALSE(bar.OnKeyEvent(VK_MENU, KeyData(VK_MENU, false)));
    EXPECT_TRUE(bar.OnKeyEvent(VK_MENU, KeyData(VK_MENU, true)));
    EXPECT_TRUE(bar.OnKeyEvent('I', KeyData('I', false)));
    ASSERT_TRUE(TakeTrackRequest(tb, &how));
    EXPECT_EQ(bar.CurrentIndex(), 1);
    EXPECT_EQ(bar.KeyboardHighlight(), -1);
    // F10 enters the mode like Alt, but its press is consumed as well as its release.
    EXPECT_TRUE(bar.OnKeyEvent(VK_F10, KeyData(VK_F10, false)));
    EXPECT_TRUE(bar.OnKeyEvent(VK_F10, KeyData(VK_F10, true)));
    EXPECT_EQ(bar.KeyboardHighlight(), 0);
    // Exit is a button without a popup, so its letter posts the command and leaves the mode.
    EXPECT_TRUE(bar.OnKeyEvent('X', KeyData('X', false)));
    EXPECT_EQ(TakePostedCommand(hwnd_), kCmdExit);
    EXPECT_EQ(bar.KeyboardHighlight(), -1);

    // The system's keyboard menu without a character is the bar's; with
    // Alt+Space it stays the system's (not asked here: it would open).
    EXPECT_EQ(SendMessageW(hwnd_, WM_SYSCOMMAND, SC_KEYMENU, 0), 0);
    EXPECT_EQ(bar.KeyboardHighlight(), 0);
    GUITHREADINFO gui{};
    gui.cbSize = sizeof(gui);
    ASSERT_TRUE(GetGUIThreadInfo(GetCurrentThreadId(), &gui));
    // The bar has its own highlight instead of a system menu loop, so the thread must not be in
    // either menu mode.
    EXPECT_EQ(gui.flags & (GUI_INMENUMODE | GUI_SYSTEMMENUMODE), 0u);
    // Losing the activation leaves the mode.
    SendMessageW(hwnd_, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(bar.KeyboardHighlight(), -1);
    EXPECT_EQ(SendMessageW(tb, TB_GETHOTITEM, 0, 0), -1);
    // A program's Alt (no scan code, as when a window is brought forward) is not the user's.
    EXPECT_FALSE(bar.OnKeyEvent(VK_MENU, 1));
    // Bits 16 to 23 are zero in both events, so the release must not switch the highlight on as a
    // real Alt would.
    bar.OnKeyEvent(VK_MENU, 1 | static_cast<LPARAM>(0xC0000000u));
    EXPECT_EQ(bar.KeyboardHighlight(), -1);
    // Lets messages still waiting from the steps above run while the dialog exists.
    Pump(20);
}

}  // namespace
