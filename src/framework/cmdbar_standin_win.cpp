/*
 * Puts two flat toolbars on an owner window and runs a menu's popups from them. Create comes
 * first: without the menu toolbar AttachMenu only stores the menu, and the right toolbar is made
 * on demand from the stored owner. A press on a menu button, or its command reflected back to the
 * toolbar, goes through BarProc to TrackPopup, which blocks until the popup closes. The subclass
 * gets its object as reference data, while the keyboard hook has to find it through a file-level
 * pointer. A mutex guards the icon list and its ids and nothing else.
 */
#include "framework/cmdbar_standin_win.h"

#include "framework/dlg_base_win.h"
#include "framework/wstr_win.h"

namespace {

constexpr DWORD kBarStyle = 0x5600994C;
constexpr UINT_PTR kSubclassId = 0x434D44;  // any id unique to this subclass
constexpr int kMenuBarId = 59393;
constexpr int kRightBarId = 59394;
constexpr int kMaxItemText = 99;

HWND CreateBar(HWND owner, int id, int x, int y, int w, int h) {
    HWND tb = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, kBarStyle, x, y, w, h, owner,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    // The toolbar must know which TBBUTTON layout the caller uses before the first button is
    // added.
    if (tb) SendMessageW(tb, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    return tb;
}

// The one bar whose owner the keyboard hook looks at.
CCmdBarStandIn* g_hookedBar = nullptr;

int ClientWidth(HWND hwnd) {
    RECT rc{};
    if (hwnd) GetClientRect(hwnd, &rc);
    return rc.right - rc.left;
}

}  // namespace

CCmdBarStandIn::CCmdBarStandIn() = default;

CCmdBarStandIn::~CCmdBarStandIn() {
    // Goes first, so that the hook procedure can no longer reach this object through g_hookedBar
    // while its members are torn down.
    RemoveHook();
    if (menu_) DestroyMenu(menu_);
    if (imageList_) ImageList_Destroy(imageList_);
}

void CCmdBarStandIn::InitFonts() {
    NONCLIENTMETRICSW ncm{};
    ncm.cbSize = sizeof(ncm);
    LOGFONTW lf{};
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0))
        lf = ncm.lfMenuFont;
    else
        GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    systemMenuFont_.Reset(CreateFontIndirectW(&lf));
    menuFont_ = systemMenuFont_.Get();
    menuLogFont_ = lf;
}

bool CCmdBarStandIn::Create(HWND owner) {
    owner_ = owner;
    menuBar_ = CreateBar(owner, kMenuBarId, 0, 0, 180, height_);
    if (!menuBar_) return false;
    SendMessageW(menuBar_, TB_SETBITMAPSIZE, 0, MAKELPARAM(1, 16));
    // Replaces the provisional width of 180 by the owner's full client width; with the default
    // height_ of 24 the toolbar becomes 48 high.
    SetWindowPos(menuBar_, nullptr, 0, top, ClientWidth(owner), 2 * height_, SWP_NOZORDER | SWP_NOACTIVATE);
    // BarProc gets a raw pointer to this object, so the object has to stay alive as long as the
    // toolbar receives messages.
    SetWindowSubclass(menuBar_, BarProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
    // A second Create would otherwise overwrite the handle of the earlier hook and leave that hook
    // installed.
    RemoveHook();
    keyboardHook_ = SetWindowsHookExW(WH_KEYBOARD, KeyboardProc, nullptr, GetCurrentThreadId());
    if (keyboardHook_) {
        g_hookedBar = this;
    } else {
        // A missing hook is reported but does not fail Create, since the toolbar works without it.
        // The system allocates the text, hence the pointer's address as buffer argument and the
        // LocalFree.
        wchar_t* text = nullptr;
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, GetLastError(), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        MessageBoxW(owner, text ? text : L"", L"Error hooking keyboard", MB_ICONERROR);
        if (text) LocalFree(text);
    }
    return true;
}

void CCmdBarStandIn::RemoveHook() {
    if (keyboardHook_) UnhookWindowsHookEx(keyboardHook_);
    keyboardHook_ = nullptr;
    // Cleared only when it points here, so that removing one bar's hook does not cut off another
    // bar that hooked later.
    if (g_hookedBar == this) g_hookedBar = nullptr;
}

LRESULT CALLBACK CCmdBarStandIn::KeyboardProc(int code, WPARAM wParam, LPARAM lParam) {
    CCmdBarStandIn* bar = g_hookedBar;
    HHOOK hook = bar ? bar->keyboardHook_ : nullptr;
    // Bit 31 of lParam is set when a key is going up, so presses of Alt pass through untouched.
    if (code == HC_ACTION && bar && wParam == VK_MENU && (lParam & 0x80000000) && bar->owner_ &&
        IsWindowVisible(bar->owner_)) {
        BYTE keys[256] = {};
        bool anyDown = false;
        // The high bit of each state byte means down and the low bit means toggled: Caps Lock
        // merely switched on reads 1 and does not count. If the call fails, anyDown stays false
        // and the release is swallowed.
        if (GetKeyboardState(keys))
            for (BYTE k : keys) anyDown = anyDown || (k & 0x80);
        if (!anyDown) return 1;
    }
    return CallNextHookEx(hook, code, wParam, lParam);
}

// Only forgets window handles; the menu, fonts and icons stay until the destructor. With menuBar_
// null, TrackPopup and AttachMenu do no toolbar work.
void CCmdBarStandIn::OnOwnerDestroyed() {
    RemoveHook();
    owner_ = nullptr;
    menuBar_ = nullptr;
    rightBar_ = nullptr;
}

void CCmdBarStandIn::AttachMenu(HMENU menu) {
    // Attaching the same menu again must not destroy it; in that case just the buttons are
    // rebuilt.
    if (menu_ && menu_ != menu) DestroyMenu(menu_);
    menu_ = menu;
    itemCount_ = 0;
    if (!menuBar_) return;
    SendMessageW(menuBar_, WM_SETREDRAW, FALSE, 0);
    // Deleting from the end keeps the remaining indices valid.
    for (int i = static_cast<int>(SendMessageW(menuBar_, TB_BUTTONCOUNT, 0, 0)) - 1; i >= 0; --i)
        SendMessageW(menuBar_, TB_DELETEBUTTON, i, 0);
    const int count = menu ? GetMenuItemCount(menu) : 0;
    for (int i = 0; i < count; ++i) {
        wchar_t text[kMaxItemText + 1] = {};
        // An item without text still gets its button, which keeps button index and menu position
        // equal: position 2 has command 40002, and TrackPopup uses the index for both.
        GetMenuStringW(menu, i, text, kMaxItemText + 1, MF_BYPOSITION);
        TBBUTTON b{};
        b.iBitmap = I_IMAGENONE;
        b.idCommand = static_cast<int>(kFirstItemCommand + i);
        b.fsState = TBSTATE_ENABLED;
        b.fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE;
        b.iString = reinterpret_cast<INT_PTR>(text);
        SendMessageW(menuBar_, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&b));
        ++itemCount_;
    }
    SendMessageW(menuBar_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(menuBar_, nullptr, TRUE);
}

void CCmdBarStandIn::EnsureRightBar() {
    if (rightBar_ || !owner_) return;
    rightBar_ = CreateBar(owner_, kRightBarId, 0, top, 0, height_);
    if (!rightBar_) return;
    SendMessageW(rightBar_, TB_SETBITMAPSIZE, 0, MAKELPARAM(0, 16));
    SendMessageW(rightBar_, WM_SETFONT, reinterpret_cast<WPARAM>(systemMenuFont_.Get()), FALSE);
}

void CCmdBarStandIn::AddRightButton(const std::u16string& text, UINT commandId) {
    EnsureRightBar();
    if (!rightBar_) return;
    if (commandId != 0) {
        std::wstring copy = Ws(text);
        TBBUTTON b{};
        b.iBitmap = I_IMAGENONE;
        b.idCommand = static_cast<int>(commandId);
        b.fsState = TBSTATE_ENABLED;
        b.fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE;
        b.iString = reinterpret_cast<INT_PTR>(copy.c_str());
        SendMessageW(rightBar_, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&b));
    }
    // The right edge of the last button is the width the toolbar needs. With a client width of 800
    // and an edge of 120 it is placed at x = 680; a height_ of 24 gives 36 here.
    const int edge = RightEdgeOfLastButton(rightBar_);
    SetWindowPos(rightBar_, HWND_TOP, ClientWidth(menuBar_) - edge, top, edge, static_cast<int>(height_ * 1.5),
                 SWP_NOACTIVATE);
}

void CCmdBarStandIn::ClearRightButtons() {
    if (!rightBar_) return;
    for (int i = static_cast<int>(SendMessageW(rightBar_, TB_BUTTONCOUNT, 0, 0)) - 1; i >= 0; --i)
        SendMessageW(rightBar_, TB_DELETEBUTTON, i, 0);
}

void CCmdBarStandIn::SetHeight(int h) {
    height_ = h;
    if (menuBar_) SetWindowPos(menuBar_, nullptr, 0, top, ClientWidth(owner_), h, SWP_NOZORDER | SWP_NOACTIVATE);
    // Has to follow the resize above, because PlaceRightBar measures the menu toolbar's new width.
    PlaceRightBar();
}

void CCmdBarStandIn::PlaceRightBar() {
    if (!rightBar_) return;
    const int edge = RightEdgeOfLastButton(rightBar_);
    // Above the menu toolbar, which spans the whole width.
    SetWindowPos(rightBar_, HWND_TOP, ClientWidth(menuBar_ ? menuBar_ : owner_) - edge, top, edge, height_,
                 SWP_NOACTIVATE);
}

int CCmdBarStandIn::RightEdgeOfLastButton(HWND toolbar) const {
    const int count = toolbar ? static_cast<int>(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0)) : 0;
    RECT rc{};
    // An absent or empty toolbar, or a failed query, gives 0, which shrinks the right toolbar to
    // no width.
    if (count <= 0 || !SendMessageW(toolbar, TB_GETITEMRECT, count - 1, reinterpret_cast<LPARAM>(&rc))) return 0;
    return rc.right;
}

void CCmdBarStandIn::SetBarFont(HFONT font, int buttonSize) {
    for (HWND tb : {menuBar_, rightBar_}) {
        if (!tb) continue;
        if (font) SendMessageW(tb, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        SendMessageW(tb, TB_SETBUTTONSIZE, 0, MAKELPARAM(buttonSize, buttonSize));
        SendMessageW(tb, TB_AUTOSIZE, 0, 0);
    }
}

void CCmdBarStandIn::SetMenuFont(HFONT font, const LOGFONTW& logFont) {
    menuFont_ = font;
    menuLogFont_ = logFont;
}

UINT CCmdBarStandIn::AddIcon(HICON icon, UINT commandId) {
    // Covers both the image list and the ids, so IconIndex on another thread does not see the
    // vector while it grows.
    std::lock_guard<std::mutex> lock(iconLock_);
    if (!icon || iconIds_.size() >= kMaxIcons) return 0;
    if (!imageList_) {
        imageList_ = ImageList_Create(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                      ILC_COLOR32 | ILC_MASK, 1, 1);
        if (!imageList_) return 0;
    }
    if (ImageList_AddIcon(imageList_, icon) < 0) return 0;
    // Entered only after the image was added, so that position i in iconIds_ stays the image's
    // index i.
    iconIds_.push_back(commandId);
    return commandId;
}

int CCmdBarStandIn::IconIndex(UINT commandId) const {
    std::lock_guard<std::mutex> lock(iconLock_);
    // If a command was entered twice, the first icon wins.
    for (size_t i = 0; i < iconIds_.size(); ++i)
        if (iconIds_[i] == commandId) return static_cast<int>(i);
    return -1;
}

void CCmdBarStandIn::TrackPopup(int index) {
    if (!menu_ || !menuBar_ || !IsWindowVisible(owner_)) return;
    HMENU popup = GetSubMenu(menu_, index);
    if (!popup) return;
    const UINT id = kFirstItemCommand + static_cast<UINT>(index);
    RECT rc{};
    // TB_GETRECT takes the command id, not the index, and answers in toolbar coordinates; the
    // popup needs screen coordinates, so both corners are mapped.
    SendMessageW(menuBar_, TB_GETRECT, id, reinterpret_cast<LPARAM>(&rc));
    MapWindowPoints(menuBar_, nullptr, reinterpret_cast<POINT*>(&rc), 2);
    SendMessageW(menuBar_, TB_PRESSBUTTON, id, MAKELPARAM(TRUE, 0));
    TPMPARAMS tpm{};
    tpm.cbSize = sizeof(tpm);
    // Together with TPM_VERTICAL this makes a popup that has no room below move above the button
    // instead of covering it.
    tpm.rcExclude = rc;
    // The chosen command goes to the owner as WM_COMMAND.
    TrackPopupMenuEx(popup, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_VERTICAL | TPM_LEFTBUTTON, rc.left, rc.bottom, owner_,
                     &tpm);
    // Reached only once the popup has closed, so the button looks pressed for as long as the popup
    // is open.
    SendMessageW(menuBar_, TB_PRESSBUTTON, id, MAKELPARAM(FALSE, 0));
}

void CCmdBarStandIn::ShowContextMenu(HMENU menu, int x, int y) {
    if (!menu || !owner_) return;
    TrackPopupMenu(menu, TPM_RIGHTALIGN | TPM_RIGHTBUTTON, x, y, 0, owner_, nullptr);
    // An empty message makes the owner's loop turn once more after the popup, the customary step
    // after TrackPopupMenu.
    PostMessageW(owner_, WM_NULL, 0, 0);
}

// The result is a command id only if flags contains TPM_RETURNCMD; without it TrackPopupMenu
// returns a mere success value.
UINT CCmdBarStandIn::ChooseFromMenu(HMENU menu, int x, int y, UINT flags) {
    if (!menu || !owner_) return 0;
    return static_cast<UINT>(TrackPopupMenu(menu, flags, x, y, 0, owner_, nullptr));
}

LRESULT CALLBACK CCmdBarStandIn::BarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                         DWORD_PTR data) {
    auto* self = reinterpret_cast<CCmdBarStandIn*>(data);
    switch (msg) {
    case WM_LBUTTONDOWN: {
        // A press on an item opens its popup at once, as a menu bar does.
        POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        const int index = static_cast<int>(SendMessageW(hwnd, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&pt)));
        if (index >= 0 && index < self->itemCount_) {
            self->TrackPopup(index);
            // The toolbar does not get the press, so it starts no button click of its own after
            // the popup.
            return 0;
        }
        break;
    }
    case WM_COMMAND + kReflectOffset: {
        // A button chosen from the keyboard arrives as the owner's reflected command.
        const UINT id = LOWORD(wParam);
        // With 5 items the ids 40000 to 40004 are accepted, and 40002 opens item 2; other ids go
        // on to the toolbar.
        if (id >= kFirstItemCommand && id < kFirstItemCommand + static_cast<UINT>(self->itemCount_)) {
            self->TrackPopup(static_cast<int>(id - kFirstItemCommand));
            return 0;
        }
        break;
    }
    case WM_NCDESTROY:
        RemoveWindowSubclass(hwnd, BarProc, kSubclassId);
        break;
    default: break;
    }
    return DefSubclassProc(hwnd, msg, wParam, lParam);
}
