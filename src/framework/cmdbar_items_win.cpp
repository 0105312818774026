// The command bar's owner-drawn popup items: fonts, icon table, item
// records, measuring and drawing.
#include <algorithm>

#include "framework/brush_cache_win.h"
#include "framework/cmdbar_win.h"
#include "framework/menu_rules.h"
#include "framework/theme_colors.h"
#include "framework/wstr_win.h"

namespace {

// Longer item texts are cut to this many characters in the record; the buffer has one more for the
// terminator.
constexpr int kMaxItemText = 99;

RECT ToRect(const ItemRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

// Measures without drawing. The flags treat "&" as a mnemonic prefix, as the drawing does, so it
// adds no width.
int TextWidth(HDC dc, std::wstring_view text) {
    if (text.empty()) return 0;
    RECT rc{0, 0, 0, 0};
    DrawTextW(dc, text.data(), static_cast<int>(text.size()), &rc, DT_CALCRECT | DT_SINGLELINE | DT_LEFT);
    return rc.right - rc.left;
}

// Changes only the character type, which has 16 bits on both sides in Windows. The view borrows
// its text, which must outlive it.
std::wstring_view Wv(std::u16string_view s) { return {reinterpret_cast<const wchar_t*>(s.data()), s.size()}; }

}  // namespace

// ---------------------------------------------------------------------------
// Fonts

void CWinCmdBar::InitFonts() {
    NONCLIENTMETRICSW ncm{};
    ncm.cbSize = sizeof(ncm);
    LOGFONTW lf{};
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0))
        lf = ncm.lfMenuFont;
    else
        GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    // The system font stays owned here even when SetMenuFont chooses another, because a null font
    // there falls back to it.
    systemMenuFont_.Reset(CreateFontIndirectW(&lf));
    menuFont_ = systemMenuFont_.Get();
    menuLogFont_ = lf;
    RemakeBoldFont();
    // With small icons of 16 by 16 pixels the icon column is 21 wide and an item at least 18 high.
    iconColumn_ = GetSystemMetrics(SM_CXSMICON) + 5;
    minItemHeight_ = GetSystemMetrics(SM_CYSMICON) + 2;
    imageWidth_ = GetSystemMetrics(SM_CXSMICON);
    imageHeight_ = GetSystemMetrics(SM_CYSMICON);
}

void CWinCmdBar::SetMenuFont(HFONT font, const LOGFONTW& logFont) {
    // The handle is borrowed, so the caller keeps the font alive while the bar uses it. The
    // logical font must describe the same font, as the bold form and the item height are taken
    // from it.
    menuFont_ = font ? font : systemMenuFont_.Get();
    menuLogFont_ = logFont;
    RemakeBoldFont();
}

void CWinCmdBar::RemakeBoldFont() {
    LOGFONTW bold = menuLogFont_;
    // A normal weight of 400 becomes 600, a bold 700 becomes 900.
    bold.lfWeight += 200;
    bold.lfCharSet = 1;
    bold.lfQuality = 2;
    // If no bold font can be made, the holder is empty and measuring and drawing both use the
    // normal font.
    boldMenuFont_.Reset(CreateFontIndirectW(&bold));
}

// ---------------------------------------------------------------------------
// Icon table

UINT CWinCmdBar::AddIcon(HICON icon, UINT commandId) {
    // The lock covers the image list and the id table together, because a position in one is the
    // index in the other.
    std::lock_guard<std::mutex> lock(iconLock_);
    if (!icon || iconIds_.size() >= static_cast<size_t>(kMaxIcons)) return 0;
    if (!imageList_) {
        imageList_.Reset(ImageList_Create(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                          ILC_COLOR32 | ILC_MASK, 1, 1));
        if (!imageList_) return 0;
    }
    // The id is added only after the image, so a failure here leaves both the same length.
    if (ImageList_AddIcon(imageList_.Get(), icon) < 0) return 0;
    iconIds_.push_back(commandId);
    return commandId;
}

int CWinCmdBar::IconIndex(UINT commandId) const {
    std::lock_guard<std::mutex> lock(iconLock_);
    // The first match counts: a command id added twice keeps showing its first icon.
    const auto it = std::find(iconIds_.begin(), iconIds_.end(), commandId);
    return it == iconIds_.end() ? -1 : static_cast<int>(it - iconIds_.begin());
}

// ---------------------------------------------------------------------------
// Colours

COLORREF CWinCmdBar::MenuColor(int index) const {
    if (auto c = ThemedMenuColor(theme_, index)) return *c;
    return GetSysColor(index);
}

HBRUSH CWinCmdBar::MenuBrush(int index) const {
    // Both brushes are shared, one from the cache and one from the system, so the caller must not
    // delete either.
    if (auto c = ThemedMenuBrushColor(theme_, index)) return CachedSolidBrush(*c);
    return GetSysColorBrush(index);
}

// ---------------------------------------------------------------------------
// Records

void CWinCmdBar::ConvertPopup(HMENU popup) {
    // Converts one level only; a submenu is a popup of its own and needs its own call.
    if (!popup) return;
    const int count = GetMenuItemCount(popup);
    for (int i = 0; i < count; ++i) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA;
        if (!GetMenuItemInfoW(popup, static_cast<UINT>(i), TRUE, &info)) continue;
        // Items already owner-drawn are left alone, so a second call on the same popup makes no
        // second record for them.
        if (info.fType & MFT_OWNERDRAW) continue;
        auto record = std::make_unique<MenuItemRecord>();
        wchar_t text[kMaxItemText + 1] = {};
        GetMenuStringW(popup, static_cast<UINT>(i), text, kMaxItemText + 1, MF_BYPOSITION);
        record->text = text;
        record->type = info.fType;
        record->state = info.fState;
        // The icon is looked up once, at conversion, so one added later does not appear on this
        // item. An item with a submenu gets none.
        record->image = info.hSubMenu ? -1 : IconIndex(info.wID);
        record->cascade = info.hSubMenu != nullptr;
        record->menu = popup;
        // Type and data only: the item keeps its string for tooltips and lookups.
        MENUITEMINFOW set{};
        set.cbSize = sizeof(set);
        set.fMask = MIIM_FTYPE | MIIM_DATA;
        set.fType = info.fType | MFT_OWNERDRAW;
        // The menu holds a plain pointer. The record sits on the heap, so its address stays the
        // same when the vector grows.
        set.dwItemData = reinterpret_cast<ULONG_PTR>(record.get());
        // When this fails the record is freed at the end of the pass, before anything has been
        // registered.
        if (!SetMenuItemInfoW(popup, static_cast<UINT>(i), TRUE, &set)) continue;
        // Has to come before the move, which leaves the local pointer null.
        recordSet_.insert(record.get());
        records_.push_back(std::move(record));
    }
}

const MenuItemRecord* CWinCmdBar::FindRecord(ULONG_PTR itemData) const {
    // Membership first: data of an item the bar did not convert is never read.
    const auto* record = reinterpret_cast<const MenuItemRecord*>(itemData);
    if (!record || !recordSet_.count(record)) return nullptr;
    return record->magic == MenuItemRecord::kMagic ? record : nullptr;
}

// Items are restored before records are removed, because the restoring step finds each record
// through the set that removal empties.
void CWinCmdBar::FreeRecordsIf(const std::vector<HMENU>& popups, bool restoreItems) {
    auto belongs = [&](const MenuItemRecord& r) { return std::find(popups.begin(), popups.end(), r.menu) != popups.end(); };
    if (restoreItems) {
        // A menu that lives on gets its items back as they were, so no item points at a freed record.
        for (HMENU popup : popups) {
            if (!IsMenu(popup)) continue;
            const int count = GetMenuItemCount(popup);
            for (int i = 0; i < count; ++i) {
                MENUITEMINFOW info{};
                info.cbSize = sizeof(info);
                info.fMask = MIIM_DATA;
                if (!GetMenuItemInfoW(popup, static_cast<UINT>(i), TRUE, &info)) continue;
                const MenuItemRecord* r = FindRecord(info.dwItemData);
                // Only items whose record was made for this very popup are put back.
                if (!r || r->menu != popup) continue;
                MENUITEMINFOW set{};
                set.cbSize = sizeof(set);
                set.fMask = MIIM_FTYPE | MIIM_DATA;
                // The saved type lacks the owner-draw flag, so the system draws the item again and
                // a later conversion can take it.
                set.fType = r->type;
                set.dwItemData = 0;
                SetMenuItemInfoW(popup, static_cast<UINT>(i), TRUE, &set);
            }
        }
    }
    auto it = std::remove_if(records_.begin(), records_.end(), [&](const std::unique_ptr<MenuItemRecord>& r) {
        if (!belongs(*r)) return false;
        // The set entry goes while the pointer is still valid; the record itself is destroyed by
        // the compaction or the erase that follows.
        recordSet_.erase(r.get());
        return true;
    });
    records_.erase(it, records_.end());
}

void CWinCmdBar::FreeRecordsOf(HMENU popup, bool restoreItems) { FreeRecordsIf({popup}, restoreItems); }

// Walks the submenus with a list of its own instead of recursion. The popups collected so far also
// serve as the visited list, so a menu reached twice is handled once, and 4096 popups end the
// walk. Items are not restored, so this fits only a tree that is going away.
void CWinCmdBar::FreeRecordsOfTree(HMENU root) {
    std::vector<HMENU> popups;
    std::vector<HMENU> pending{root};
    while (!pending.empty() && popups.size() < 4096) {
        HMENU m = pending.back();
        pending.pop_back();
        if (!m || std::find(popups.begin(), popups.end(), m) != popups.end()) continue;
        popups.push_back(m);
        const int count = GetMenuItemCount(m);
        for (int i = 0; i < count; ++i)
            if (HMENU sub = GetSubMenu(m, i)) pending.push_back(sub);
    }
    FreeRecordsIf(popups, false);
}

void CWinCmdBar::FreeRecordsOfDeadMenus() {
    // The dead menus are collected first, since freeing changes the vector this loop walks
    // through.
    std::vector<HMENU> dead;
    for (const auto& r : records_)
        if (!IsMenu(r->menu) && std::find(dead.begin(), dead.end(), r->menu) == dead.end()) dead.push_back(r->menu);
    if (!dead.empty()) FreeRecordsIf(dead, false);
}

// ---------------------------------------------------------------------------
// Measuring and drawing

bool CWinCmdBar::OnMeasureItem(WPARAM, LPARAM lParam, LRESULT& result) {
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (!mis || mis->CtlType != ODT_MENU) return false;
    const MenuItemRecord* record = FindRecord(mis->itemData);
    // False leaves the result untouched and marks the message as not handled, as for items the bar
    // did not convert.
    if (!record) return false;
    if (record->type & MFT_SEPARATOR) {
        const MenuItemSize s = MeasureSeparator(GetSystemMetrics(SM_CYMENU));
        mis->itemWidth = static_cast<UINT>(s.width);
        mis->itemHeight = static_cast<UINT>(s.height);
    } else {
        CWindowDc dc(menuBar_);
        // The measure message carries no item state, so the default flag comes from the record.
        // Font and text split have to match the drawing, or the text would not fit the measured
        // width.
        const bool bold = (record->state & MFS_DEFAULT) != 0 && boldMenuFont_;
        CSelectObject font(dc.Get(), bold ? boldMenuFont_.Get() : menuFont_);
        const std::u16string text = Us(record->text);  // the parts below view into it
        const MenuTextParts parts = SplitMenuText(text);
        const int width = MenuTextWidth(TextWidth(dc.Get(), Wv(parts.left)), TextWidth(dc.Get(), Wv(parts.right)),
                                        parts.hasTab, iconColumn_);
        const MenuItemSize s = MeasureMenuItem(width, menuLogFont_.lfHeight, minItemHeight_, iconColumn_,
                                               GetSystemMetrics(SM_CXMENUCHECK));
        // A negative width would turn into a huge unsigned one: -3 would become 4294967293.
        mis->itemWidth = static_cast<UINT>(std::max(0, s.width));
        mis->itemHeight = static_cast<UINT>(s.height);
    }
    result = TRUE;
    return true;
}

bool CWinCmdBar::OnDrawItem(WPARAM, LPARAM lParam, LRESULT& result) {
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    if (!dis || dis->CtlType != ODT_MENU) return false;
    const MenuItemRecord* record = FindRecord(dis->itemData);
    if (!record) return false;
    DrawMenuItem(*dis, *record);
    result = TRUE;
    return true;
}

// Paints in layers, and the order matters: the background covers the whole item, icon, check mark
// and text go on top, and the clip change comes last. Enabled, checked and selected states are
// taken from the message, not from the record, which holds those of the conversion.
void CWinCmdBar::DrawMenuItem(const DRAWITEMSTRUCT& item, const MenuItemRecord& record) {
    HDC dc = item.hDC;
    RECT rc = item.rcItem;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    const bool grey = (item.itemState & (ODS_GRAYED | ODS_DISABLED)) != 0;
    const bool checked = (item.itemState & ODS_CHECKED) != 0;
    // 1. The unselected face is the menu's own background: with a scheme the
    // menu brush differs from the menu colour, and a stripe would show.
    if (selected) {
        FillRect(dc, &rc, CachedSolidBrush(MenuColor(COLOR_MENUHILIGHT)));
        FrameRect(dc, &rc, MenuBrush(COLOR_HIGHLIGHT));
    } else if (auto back = ThemedMenuBackground(theme_)) {
        FillRect(dc, &rc, CachedSolidBrush(*back));
    } else {
        FillRect(dc, &rc, GetSysColorBrush(COLOR_MENU));
    }
    // 2.
    if (record.type & MFT_SEPARATOR) {
        // In a themed item from 100 to 109 the middle is 104, and the line fills just that row.
        const int mid = (rc.top + rc.bottom) / 2;
        if (theme_ != 0) {
            RECT line{rc.left + 10, mid, rc.right - 10, mid + 1};
            FillRect(dc, &line, CachedSolidBrush(MenuColor(COLOR_GRAYTEXT)));
        } else {
            RECT line{rc.left + 4, mid - 1, rc.right - 4, mid + 1};
            DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
        }
        return;
    }
    // An index of -1 means the item has no icon, whatever the list holds.
    const bool hasImage = record.image >= 0 && ImageList() != nullptr;
    const MenuItemLayout layout =
        LayoutMenuItem({rc.left, rc.top, rc.right, rc.bottom}, iconColumn_, minItemHeight_, imageWidth_, imageHeight_,
                       hasImage, checked);
    // 3. Grey items show no icon.
    if (hasImage && !grey) {
        // Keeps AddIcon from changing the list during the drawing.
        std::lock_guard<std::mutex> lock(iconLock_);
        ImageList_Draw(imageList_.Get(), record.image, dc, layout.image.left, layout.image.top, ILD_TRANSPARENT);
    }
    COLORREF textColor = MenuColor(MenuTextColorIndex(grey, selected));
    // The selected text is matched to the highlight colour that was filled in behind it above.
    if (selected) textColor = ReadableOn(textColor, MenuColor(COLOR_MENUHILIGHT));
    // 4.
    if (checked) {
        // The mark is set pixel by pixel in the text colour, so it follows the theme and the grey
        // and selected states.
        const auto& rows = CheckMarkRows();
        for (int y = 0; y < kCheckMarkSize; ++y)
            for (int x = 0; x < kCheckMarkSize; ++x)
                if (rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == 'X')
                    SetPixelV(dc, layout.checkMark.left + x, layout.checkMark.top + y, textColor);
    }
    // 5.
    // The default item in bold; not every system reports it in the item state.
    const bool bold = ((item.itemState & ODS_DEFAULT) != 0 || (record.state & MFS_DEFAULT) != 0) && boldMenuFont_;
    CSelectObject font(dc, bold ? boldMenuFont_.Get() : menuFont_);
    // Transparent mode keeps the text from painting a box over the highlight. Mode and colour are
    // put back afterwards because the device context belongs to the caller.
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = SetTextColor(dc, textColor);
    RECT textRect = ToRect(layout.text);
    const std::u16string fullText = Us(record.text);  // the parts below view into it
    const MenuTextParts parts = SplitMenuText(fullText);
    const std::wstring_view left = Wv(parts.left);
    DrawTextW(dc, left.data(), static_cast<int>(left.size()), &textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (parts.hasTab) {
        const std::wstring_view right = Wv(parts.right);
        // The part after the tab shares the rectangle of the first and is set against its right
        // edge.
        DrawTextW(dc, right.data(), static_cast<int>(right.size()), &textRect, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    // The cascade arrow in the text colour; the system's own arrow is a
    // bitmap on a white box, so the item is taken out of the clip region.
    if (record.cascade) {
        // For a right edge of 200 and a column of 21 the arrow starts at 188, since 21 / 2 is 10.
        const int x = rc.right - iconColumn_ / 2 - 2;
        const int y = (rc.top + rc.bottom) / 2 - 3;
        for (int i = 0; i < 4; ++i) {
            // Four columns of 7, 5, 3 and 1 pixels, each starting one row lower, form a triangle
            // pointing right.
            RECT column{x + i, y + i, x + i + 1, y + 7 - i};
            FillRect(dc, &column, CachedSolidBrush(textColor));
        }
        // Has to stay the last step, as anything drawn into the item after it would be clipped
        // away.
        ExcludeClipRect(dc, rc.left, rc.top, rc.right, rc.bottom);
    }
}
