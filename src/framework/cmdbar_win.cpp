// The command bar's toolbars, popup tracking, hooks and keyboard navigation.
#include "framework/cmdbar_win.h"

#include <iterator>

#include "framework/dlg_base_win.h"
#include "framework/menu_rules.h"
#include "framework/subclass_win.h"
#include "framework/wstr_win.h"

namespace {

constexpr DWORD kBarStyle = 0x5600994C;
constexpr UINT_PTR kBarSubclassId = 0x434D44;    // any ids unique to these subclasses
constexpr UINT_PTR kOwnerSubclassId = 0x434D45;
constexpr int kMenuBarId = 59393;
constexpr int kRightBarId = 59394;
constexpr int kMaxItemText = 99;

// The bar the hooks and procedures of this process talk to.
CWinCmdBar* g_bar = nullptr;

HWND CreateBar(HWND owner, int id, int x, int y, int w, int h) {
    HWND tb = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, kBarStyle, x, y, w, h, owner,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (tb) SendMessageW(tb, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    return tb;
}

int ClientWidth(HWND hwnd) {
    RECT rc{};
    if (hwnd) GetClientRect(hwnd, &rc);
    return rc.right - rc.left;
}

// Keeps the order, so an index that FindMnemonic returns is also the index of the button or
// command id.
std::vector<std::u16string> AsU16(const std::vector<std::wstring>& texts) {
    std::vector<std::u16string> out;
    out.reserve(texts.size());
    for (const std::wstring& t : texts) out.push_back(Us(t));
    return out;
}

// Must be called straight after the failed call, because the error code is read in here and
// another API call could replace it.
void ShowHookError(HWND owner) {
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, GetLastError(), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    MessageBoxW(owner, text ? text : L"", L"Error hooking keyboard", MB_ICONERROR);
    if (text) LocalFree(text);
}

}  // namespace

CWinCmdBar::CWinCmdBar() {
    // Set here already, so Current() finds the bar before Create has run. With several bars, the
    // one constructed or created last is the one the hooks talk to.
    g_bar = this;
    InitFonts();
}

// Hooks and subclass procedures reach this object through g_bar or a raw pointer, so they are all
// taken off before the members go. LeaveKeyboardMode comes first since it may still send the
// toolbar a message to clear the highlight.
CWinCmdBar::~CWinCmdBar() {
    LeaveKeyboardMode();
    RemoveFilter();
    RemoveKeyboardHook();
    // IsWindow is asked as well because the handle may outlast its window when OnOwnerDestroyed
    // was not called.
    if (owner_ && IsWindow(owner_)) RemoveSubclass(owner_, OwnerProc, kOwnerSubclassId);
    if (menuBar_ && IsWindow(menuBar_)) RemoveSubclass(menuBar_, BarProc, kBarSubclassId);
    if (menu_) {
        // Has to precede DestroyMenu, while the handle still names a menu whose tree can be
        // walked.
        FreeRecordsOfTree(menu_);
        DestroyMenu(menu_);
    }
    if (g_bar == this) g_bar = nullptr;
}

CWinCmdBar* CWinCmdBar::Current() { return g_bar; }

bool CWinCmdBar::Create(HWND owner) {
    g_bar = this;
    owner_ = owner;
    // Replaces any earlier height by that of a small icon; at 16 pixels the toolbar is sized to 32
    // below.
    height_ = GetSystemMetrics(SM_CYSMICON);
    menuBar_ = CreateBar(owner, kMenuBarId, 0, 0, 180, height_);
    if (!menuBar_) return false;
    // Drops the hook of an earlier Create, whose handle would otherwise be lost.
    RemoveKeyboardHook();
    keyboardHook_ = SetWindowsHookExW(WH_KEYBOARD, KeyboardProc, nullptr, GetCurrentThreadId());
    // The bar stays usable with the mouse when the hook fails, so the error is shown and creation
    // goes on.
    if (!keyboardHook_) ShowHookError(owner);
    SendMessageW(menuBar_, TB_SETBITMAPSIZE, 0, MAKELPARAM(1, 16));
    SetWindowPos(menuBar_, nullptr, 0, top, ClientWidth(owner), 2 * height_, SWP_NOZORDER | SWP_NOACTIVATE);
    // The owner is subclassed too, since menu characters, activation and the system's keyboard
    // menu arrive there and not at the toolbar.
    AddSubclass(owner, OwnerProc, kOwnerSubclassId, reinterpret_cast<DWORD_PTR>(this));
    AddSubclass(menuBar_, BarProc, kBarSubclassId, reinterpret_cast<DWORD_PTR>(this));
    return true;
}

void CWinCmdBar::RemoveKeyboardHook() {
    if (keyboardHook_) UnhookWindowsHookEx(keyboardHook_);
    keyboardHook_ = nullptr;
}

// The handles are cleared last because LeaveKeyboardMode still looks at menuBar_. The menu and its
// texts are kept. menuMode_ is lowered too, as the owner may vanish while a popup is being
// tracked.
void CWinCmdBar::OnOwnerDestroyed() {
    LeaveKeyboardMode();
    RemoveFilter();
    RemoveKeyboardHook();
    owner_ = nullptr;
    menuBar_ = nullptr;
    rightBar_ = nullptr;
    menuMode_ = false;
}

// ---------------------------------------------------------------------------
// Buttons

void CWinCmdBar::AddButton(HWND toolbar, const std::wstring& text, int commandId) {
    TBBUTTON b{};
    b.iBitmap = I_IMAGENONE;
    b.idCommand = commandId;
    b.fsState = TBSTATE_ENABLED;
    b.fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE;
    b.iString = reinterpret_cast<INT_PTR>(text.c_str());
    // The send runs BarProc before it returns, and OnBarAddButtons lets the request through only
    // while this flag is up. That handler lowers the flag itself; the line after the send covers
    // the right toolbar, which does not have BarProc.
    ownAdd_ = true;
    SendMessageW(toolbar, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&b));
    ownAdd_ = false;
}

void CWinCmdBar::AttachMenu(HMENU menu) {
    // When the same menu is attached again it is kept, and only the texts and buttons are built
    // anew.
    if (menu_ && menu_ != menu) {
        FreeRecordsOfTree(menu_);
        DestroyMenu(menu_);
    }
    menu_ = menu;
    FreeRecordsOfDeadMenus();
    itemCount_ = 0;
    itemTexts_.clear();
    const int count = menu ? GetMenuItemCount(menu) : 0;
    for (int i = 0; i < count; ++i) {
        // Room for 99 characters and the terminator; a longer text is cut.
        wchar_t text[kMaxItemText + 1] = {};
        GetMenuStringW(menu, i, text, kMaxItemText + 1, MF_BYPOSITION);
        itemTexts_.emplace_back(text);
    }
    itemCount_ = static_cast<int>(itemTexts_.size());
    // The current item survives a change of menu if it still exists: index 4 in a new menu of 3
    // items becomes 0.
    if (current_ >= itemCount_) current_ = 0;
    // Texts and count are already recorded here, so they are right even without a toolbar to show
    // them.
    if (!menuBar_) return;
    SendMessageW(menuBar_, WM_SETREDRAW, FALSE, 0);
    // Runs backwards so that a deletion does not shift the buttons still to be deleted.
    for (int i = static_cast<int>(SendMessageW(menuBar_, TB_BUTTONCOUNT, 0, 0)) - 1; i >= 0; --i)
        SendMessageW(menuBar_, TB_DELETEBUTTON, i, 0);
    for (int i = 0; i < itemCount_; ++i)
        AddButton(menuBar_, itemTexts_[i], static_cast<int>(kFirstItemCommand) + i);
    SendMessageW(menuBar_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(menuBar_, nullptr, TRUE);
}

void CWinCmdBar::EnsureRightBar() {
    if (rightBar_ || !owner_) return;
    // Made with no width; AddRightButton or PlaceRightBar sizes it from its buttons.
    rightBar_ = CreateBar(owner_, kRightBarId, 0, top, 0, height_);
    if (!rightBar_) return;
    SendMessageW(rightBar_, TB_SETBITMAPSIZE, 0, MAKELPARAM(0, 16));
    SendMessageW(rightBar_, WM_SETFONT, reinterpret_cast<WPARAM>(systemMenuFont_.Get()), FALSE);
}

void CWinCmdBar::AddRightButton(const std::u16string& text, UINT commandId) {
    EnsureRightBar();
    if (!rightBar_) return;
    if (commandId != 0) {
        const std::wstring copy = Ws(text);
        AddButton(rightBar_, copy, static_cast<int>(commandId));
        // Both lists grow together, because RunMnemonic finds a position in the texts and reads
        // the command from the ids at the same position.
        rightTexts_.push_back(copy);
        rightIds_.push_back(commandId);
    }
    // Id 0 adds nothing but still gets here, so such a call just places the toolbar again. An edge
    // of 90 in a client width of 600 gives x = 510.
    const int edge = RightEdgeOfLastButton(rightBar_);
    SetWindowPos(rightBar_, HWND_TOP, ClientWidth(menuBar_) - edge, top, edge, static_cast<int>(height_ * 1.5),
                 SWP_NOACTIVATE);
}

void CWinCmdBar::ClearRightButtons() {
    // Cleared even when there is no toolbar; otherwise a mnemonic could still run the command of a
    // removed button.
    rightTexts_.clear();
    rightIds_.clear();
    if (!rightBar_) return;
    for (int i = static_cast<int>(SendMessageW(rightBar_, TB_BUTTONCOUNT, 0, 0)) - 1; i >= 0; --i)
        SendMessageW(rightBar_, TB_DELETEBUTTON, i, 0);
}

void CWinCmdBar::SetHeight(int h) {
    height_ = h;
    if (menuBar_) SetWindowPos(menuBar_, nullptr, 0, top, ClientWidth(owner_), h, SWP_NOZORDER | SWP_NOACTIVATE);
    // Comes after the menu toolbar is resized, as its width decides where the right toolbar
    // starts.
    PlaceRightBar();
}

void CWinCmdBar::PlaceRightBar() {
    if (!rightBar_) return;
    const int edge = RightEdgeOfLastButton(rightBar_);
    // Above the menu toolbar, which spans the whole width.
    SetWindowPos(rightBar_, HWND_TOP, ClientWidth(menuBar_ ? menuBar_ : owner_) - edge, top, edge, height_,
                 SWP_NOACTIVATE);
}

int CWinCmdBar::RightEdgeOfLastButton(HWND toolbar) const {
    const int count = toolbar ? static_cast<int>(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0)) : 0;
    RECT rc{};
    // The last button's right edge counts as the width of all buttons; no toolbar, no buttons or a
    // failed query count as 0.
    if (count <= 0 || !SendMessageW(toolbar, TB_GETITEMRECT, count - 1, reinterpret_cast<LPARAM>(&rc))) return 0;
    return rc.right;
}

void CWinCmdBar::SetBarFont(HFONT font, int buttonSize) {
    for (HWND tb : {menuBar_, rightBar_}) {
        if (!tb) continue;
        if (font) SendMessageW(tb, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        SendMessageW(tb, TB_SETBUTTONSIZE, 0, MAKELPARAM(buttonSize, buttonSize));
        SendMessageW(tb, TB_AUTOSIZE, 0, 0);
    }
}

void CWinCmdBar::PressButton(int index, bool down) {
    // Ignoring an index out of range lets callers pass current_ unchecked, even when the menu has
    // no items.
    if (!menuBar_ || index < 0 || index >= itemCount_) return;
    SendMessageW(menuBar_, TB_PRESSBUTTON, kFirstItemCommand + static_cast<UINT>(index), MAKELPARAM(down, 0));
}

// ---------------------------------------------------------------------------
// Tracking

void CWinCmdBar::InstallFilter() {
    RemoveFilter();
    // WH_MSGFILTER shows this thread the messages of the menu's own modal loop, which the
    // program's message loop does not see while a popup is open.
    filterHook_ = SetWindowsHookExW(WH_MSGFILTER, FilterProc, nullptr, GetCurrentThreadId());
}

void CWinCmdBar::RemoveFilter() {
    if (filterHook_) UnhookWindowsHookEx(filterHook_);
    filterHook_ = nullptr;
}

void CWinCmdBar::OpenPopup(int index) {
    current_ = index;
    TrackPopup();
}

// Opens the popup of current_ and returns when it has closed. All checks come before the first
// change of state, so an early return leaves nothing to undo. The owner must be the active window,
// which is why OnBarLeftButton activates it first.
void CWinCmdBar::TrackPopup() {
    // 1.
    if (!owner_ || !menuBar_ || !menu_ || !IsWindowVisible(owner_) || GetActiveWindow() != owner_) return;
    if (current_ < 0 || current_ >= itemCount_) return;
    HMENU popup = GetSubMenu(menu_, current_);
    if (!popup) return;
    // 2.
    LeaveKeyboardMode();
    // While this is set, OnKeyEvent leaves keys alone, OnOwnerSysCommand declines, and OnBarTrack
    // puts off further requests.
    menuMode_ = true;
    OutputDebugStringW(L"CWinCmdBar::TrackPopup()\n");
    // 3.
    const int index = current_;
    // Pressed and later released by the copy in index, because MoveToPopup or a mouse move can
    // change current_ while the popup is open.
    PressButton(index, true);
    RECT rc{};
    // TB_GETRECT wants the command id; the rectangle is then mapped to the screen, where it places
    // the popup and is the area the popup must not cover.
    SendMessageW(menuBar_, TB_GETRECT, kFirstItemCommand + static_cast<UINT>(index), reinterpret_cast<LPARAM>(&rc));
    MapWindowPoints(menuBar_, nullptr, reinterpret_cast<POINT*>(&rc), 2);
    // 4.
    InstallFilter();
    trackedIndex_ = index;
    trackedMenu_ = popup;
    // Equal to trackedMenu_ means that no cascade is entered; OnFilterKey compares the two.
    lastSelectMenu_ = popup;
    selectedItem_ = -1;
    // The mouse where it is now: the move the system makes up when the popup
    // appears must not send us back to the button under the cursor.
    GetCursorPos(&lastMouse_);
    // Kept in toolbar coordinates, the same ones OnFilterMouseMove converts each move to before
    // comparing.
    ScreenToClient(menuBar_, &lastMouse_);
    OutputDebugStringW(L"CWinCmdBar::TrackPopup(2)\n");
    // 5.
    TPMPARAMS tpm{};
    tpm.cbSize = sizeof(tpm);
    tpm.rcExclude = rc;
    // The toolbar is the popup's window, so its notifications run through BarProc, which hands
    // them on to the owner. TPM_RETURNCMD brings the choice back here, to be sent on as a command.
    const UINT cmd = static_cast<UINT>(TrackPopupMenuEx(
        popup, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_VERTICAL | TPM_LEFTBUTTON | TPM_RETURNCMD, rc.left, rc.bottom,
        menuBar_, &tpm));
    // 6.
    if (cmd != 0 && menuBar_) SendMessageW(menuBar_, WM_COMMAND, cmd, kBarCommandTag);
    // 7.
    trackedIndex_ = -1;
    trackedMenu_ = nullptr;
    lastSelectMenu_ = nullptr;
    PressButton(index, false);
    RemoveFilter();
    lastSelectId_ = 0;
    // Lowered at the end, after the hook and the tracking fields are reset; the filter handlers
    // may have lowered it earlier for Esc or a closing click.
    menuMode_ = false;
}

void CWinCmdBar::ShowContextMenu(HMENU menu, int x, int y) {
    if (!menu || !owner_) return;
    InstallFilter();
    // Starts with both fields equal, as in TrackPopup, so arrows and Esc are first judged as
    // outside any cascade.
    trackedMenu_ = menu;
    lastSelectMenu_ = menu;
    const UINT cmd = static_cast<UINT>(TrackPopupMenuEx(menu, TPM_RIGHTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, x, y,
                                                        menuBar_ ? menuBar_ : owner_, nullptr));
    trackedMenu_ = nullptr;
    lastSelectMenu_ = nullptr;
    PressButton(current_, false);
    RemoveFilter();
    // Only this level's records: its cascades may be borrowed from the bar's menu.
    FreeRecordsOf(menu, true);
    FreeRecordsOfDeadMenus();
    // Posted, so the owner handles the command only after this function has cleaned up and
    // returned.
    if (cmd != 0 && owner_) PostMessageW(owner_, WM_COMMAND, cmd, 0);
}

// Adds TPM_RETURNCMD to the caller's flags and strips TPM_NONOTIFY, which would keep back the
// notifications that OnBarInitMenuPopup and OnBarMenuSelect work from.
UINT CWinCmdBar::ChooseFromMenu(HMENU menu, int x, int y, UINT flags) {
    if (!menu || !owner_) return 0;
    // Detaches the popup from the bar: OnFilterMouseMove returns at once, and DecideArrowKey is
    // told that the popup stands alone.
    freePopup_ = true;
    InstallFilter();
    trackedMenu_ = menu;
    lastSelectMenu_ = menu;
    // The answer comes back here only: ids such as 1..3 must never reach the
    // owner as commands (they would read as OK and Cancel).
    const UINT cmd = static_cast<UINT>(TrackPopupMenuEx(menu, (flags | TPM_RETURNCMD) & ~TPM_NONOTIFY, x, y,
                                                        menuBar_ ? menuBar_ : owner_, nullptr));
    trackedMenu_ = nullptr;
    lastSelectMenu_ = nullptr;
    RemoveFilter();
    freePopup_ = false;
    FreeRecordsOf(menu, true);
    FreeRecordsOfDeadMenus();
    return cmd;
}

// Runs inside the filter of a popup that is still open, so it only posts: first the cancel that
// ends the old loop, then the request for the new popup. The index may be -1 or itemCount_;
// OnBarTrack puts it through WrapBarIndex before use.
void CWinCmdBar::MoveToPopup(int index) {
    PressButton(current_, false);
    current_ = index;
    PostMessageW(menuBar_, WM_CANCELMODE, 0, 0);
    // The new popup opens with its first item selected.
    PostMessageW(menuBar_, kTrackMessage, kTrackSelectFirst, 0);
}

// ---------------------------------------------------------------------------
// Hooks

LRESULT CALLBACK CWinCmdBar::FilterProc(int code, WPARAM wParam, LPARAM lParam) {
    CWinCmdBar* bar = g_bar;
    HHOOK hook = bar ? bar->filterHook_ : nullptr;
    // Returning 1 keeps the message from the menu; with false from FilterMenuMessage it goes on to
    // the next hook and then to the menu.
    if (code == MSGF_MENU && bar && lParam && bar->FilterMenuMessage(*reinterpret_cast<MSG*>(lParam))) return 1;
    return CallNextHookEx(hook, code, wParam, lParam);
}

bool CWinCmdBar::FilterMenuMessage(const MSG& msg) {
    switch (msg.message) {
    case WM_KEYDOWN: return OnFilterKey(msg);
    case WM_MOUSEMOVE: return OnFilterMouseMove(msg);
    case WM_LBUTTONDOWN: return OnFilterLeftButton(msg);
    default: return false;
    }
}

bool CWinCmdBar::OnFilterKey(const MSG& msg) {
    // True when the last selection was made in a menu other than the tracked one, that is, in a
    // cascade.
    const bool inSubmenu = lastSelectMenu_ && trackedMenu_ && lastSelectMenu_ != trackedMenu_;
    if (msg.wParam == VK_LEFT || msg.wParam == VK_RIGHT) {
        const bool right = msg.wParam == VK_RIGHT;
        const MenuArrowAction action =
            DecideArrowKey(right, freePopup_, (lastSelectFlags_ & MF_POPUP) != 0, inSubmenu);
        // The decision above has already used the flags; they are dropped now so that the next
        // arrow key is not judged by an old selection.
        if (right) {
            lastSelectId_ = 0;
            lastSelectFlags_ = 0;
        }
        if (action == MenuArrowAction::PassOn || itemCount_ <= 0) return false;
        // From item 2, Right asks for 3 and Left for 1.
        MoveToPopup(current_ + (right ? 1 : -1));
        return true;
    }
    if (msg.wParam == VK_ESCAPE) {
        // Esc in a cascade closes only the cascade.
        if (!inSubmenu) PostMessageW(menuBar_, WM_CANCELMODE, 0, 0);
        menuMode_ = false;
    }
    // Esc goes on to the menu as well, which closes its own level.
    return false;
}

int CWinCmdBar::HitTestScreen(POINT screen) const {
    // By rectangle: while a popup is tracked the window under the mouse may be
    // a tooltip or the popup's shadow. The right toolbar lies over the menu toolbar.
    RECT bar{}, right{};
    if (!menuBar_ || !GetWindowRect(menuBar_, &bar) || !PtInRect(&bar, screen)) return -1;
    // A point on the right toolbar also lies within the menu toolbar's rectangle, so it has to be
    // ruled out before the buttons are tested.
    if (rightBar_ && IsWindowVisible(rightBar_) && GetWindowRect(rightBar_, &right) && PtInRect(&right, screen))
        return -1;
    POINT pt = screen;
    ScreenToClient(menuBar_, &pt);
    const int hit = static_cast<int>(SendMessageW(menuBar_, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&pt)));
    // The toolbar answers with a negative number when no button is hit; that and an index past the
    // items both become -1.
    return hit >= 0 && hit < itemCount_ ? hit : -1;
}

bool CWinCmdBar::OnFilterMouseMove(const MSG& msg) {
    if (freePopup_ || !menuBar_) return false;
    POINT client = msg.pt;
    ScreenToClient(menuBar_, &client);
    BarPoint last{lastMouse_.x, lastMouse_.y};
    const MouseMoveDecision d =
        DecideMouseMove({client.x, client.y}, last, HitTestScreen(msg.pt), current_, itemCount_, freePopup_);
    // DecideMouseMove may change last, so the remembered position is taken from it and not from
    // the message.
    lastMouse_ = POINT{last.x, last.y};
    if (d.switchTo) {
        PressButton(current_, false);
        // Posted ahead of the track request so that the open popup ends before the next one
        // starts.
        PostMessageW(menuBar_, WM_CANCELMODE, 0, 0);
        current_ = HitTestScreen(msg.pt);
        // A wParam of 0 opens the popup with no item selected, unlike the switch by arrow key.
        PostMessageW(menuBar_, kTrackMessage, 0, 0);
    }
    return d.consume;
}

bool CWinCmdBar::OnFilterLeftButton(const MSG& msg) {
    switch (DecideLeftClick(HitTestScreen(msg.pt), current_, itemCount_)) {
    case MenuClickAction::CloseAndPassOn: menuMode_ = false; return false;
    case MenuClickAction::CloseConsume:
        menuMode_ = false;
        // The click is swallowed, and the posted cancel closes the popup instead.
        PostMessageW(menuBar_, WM_CANCELMODE, 0, 0);
        return true;
    case MenuClickAction::PassOn: return false;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Window procedures

LRESULT CALLBACK CWinCmdBar::OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                       DWORD_PTR data) {
    auto* self = reinterpret_cast<CWinCmdBar*>(data);
    if (msg == WM_NCDESTROY) {
        // This is the window's last message, so the procedure takes itself off and passes the
        // message on without touching the object.
        RemoveSubclass(hwnd, OwnerProc, kOwnerSubclassId);
        return CallNextSubclass(hwnd, msg, wParam, lParam);
    }
    LRESULT result = 0;
    if (self->OnOwnerMessage(hwnd, msg, wParam, lParam, result)) return result;
    return CallNextSubclass(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK CWinCmdBar::BarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                     DWORD_PTR data) {
    auto* self = reinterpret_cast<CWinCmdBar*>(data);
    if (msg == WM_NCDESTROY) {
        RemoveSubclass(hwnd, BarProc, kBarSubclassId);
        // Later calls then see that there is no toolbar. The comparison protects the handle of a
        // newer toolbar from the end of an older one.
        if (self->menuBar_ == hwnd) self->menuBar_ = nullptr;
        return CallNextSubclass(hwnd, msg, wParam, lParam);
    }
    LRESULT result = 0;
    if (self->OnBarMessage(hwnd, msg, wParam, lParam, result)) return result;
    return CallNextSubclass(hwnd, msg, wParam, lParam);
}

bool CWinCmdBar::OnOwnerMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    static const Handler kTable[] = {
        {WM_MENUCHAR, &CWinCmdBar::OnMenuChar},
        {WM_MEASUREITEM, &CWinCmdBar::OnMeasureItem},
        {WM_DRAWITEM, &CWinCmdBar::OnDrawItem},
        {WM_ACTIVATE, &CWinCmdBar::OnOwnerActivate},
        {WM_SYSCOMMAND, &CWinCmdBar::OnOwnerSysCommand},
    };
    for (const Handler& h : kTable) {
        if (h.msg != msg) continue;
        // Handlers are not given the message number; this field is where they can read it.
        lastMessage_ = msg;
        // A handler that returns false may have done its work but still lets the window's normal
        // processing follow.
        if ((this->*h.fn)(wParam, lParam, result)) return true;
    }
    return false;
}

bool CWinCmdBar::OnBarMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    static const Handler kTable[] = {
        {WM_LBUTTONDOWN, &CWinCmdBar::OnBarLeftButton},
        {kTrackMessage, &CWinCmdBar::OnBarTrack},
        {WM_TIMER, &CWinCmdBar::OnBarTimer},
        {kLeaveKeysMessage, &CWinCmdBar::OnBarLeaveKeys},
        {WM_INITMENUPOPUP, &CWinCmdBar::OnBarInitMenuPopup},
        {WM_MENUSELECT, &CWinCmdBar::OnBarMenuSelect},
        {WM_ENTERMENULOOP, &CWinCmdBar::OnBarForward},
        {WM_EXITMENULOOP, &CWinCmdBar::OnBarForward},
        {WM_COMMAND, &CWinCmdBar::OnBarCommand},
        {WM_COMMAND + kReflectOffset, &CWinCmdBar::OnBarReflectedCommand},
        {TB_ADDBUTTONSW, &CWinCmdBar::OnBarAddButtons},
        {TB_SETBUTTONINFOW, &CWinCmdBar::OnBarAddButtons},
        {WM_MEASUREITEM, &CWinCmdBar::OnMeasureItem},
        {WM_DRAWITEM, &CWinCmdBar::OnDrawItem},
        {WM_MENUCHAR, &CWinCmdBar::OnMenuChar},
    };
    for (const Handler& h : kTable) {
        if (h.msg != msg) continue;
        // OnBarForward depends on this to send the owner the right one of the two menu loop
        // messages.
        lastMessage_ = msg;
        if ((this->*h.fn)(wParam, lParam, result)) return true;
    }
    return false;
}

bool CWinCmdBar::OnBarLeftButton(WPARAM, LPARAM lParam, LRESULT& result) {
    // The coordinates are signed; without the casts -1 would read as 65535.
    POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    const int index = static_cast<int>(SendMessageW(menuBar_, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&pt)));
    if (index < 0 || index >= itemCount_) return false;
    // A click on the bar of a window that is not active yet opens the popup as well.
    if (owner_ && GetActiveWindow() != owner_) {
        // Needed because TrackPopup refuses to open while the owner is not the active window.
        SetForegroundWindow(owner_);
        SetActiveWindow(owner_);
    }
    OpenPopup(index);
    result = 0;
    return true;
}

// Opens the popup of current_ on request; wParam says whether to select the first item, and lParam
// counts the attempts so far.
bool CWinCmdBar::OnBarTrack(WPARAM wParam, LPARAM lParam, LRESULT& result) {
    result = 0;
    // The menu that asked for this one (the system's keyboard menu after a
    // mnemonic, a popup being cancelled) may still be ending: come back after it.
    GUITHREADINFO gui{};
    gui.cbSize = sizeof(gui);
    const bool inMenu = menuMode_ ||
                        (GetGUIThreadInfo(GetCurrentThreadId(), &gui) && (gui.flags & GUI_INMENUMODE) != 0);
    // Each attempt waits about 20 ms. Once lParam reaches kTrackRetries the popup is tried even
    // though a menu still seems to be active.
    if (inMenu && lParam < kTrackRetries) {
        // A timer carries no parameters, so they wait in these fields; a later request that also
        // has to wait replaces them.
        pendingTrack_ = wParam;
        pendingRetries_ = lParam + 1;
        SetTimer(menuBar_, kTrackTimerId, 20, nullptr);
        return true;
    }
    current_ = WrapBarIndex(current_, itemCount_);
    // Still negative after wrapping means there is no item to open; current_ goes back to 0.
    if (current_ < 0) {
        current_ = 0;
        return true;
    }
    // Waiting for the popup's own loop, which takes it as its first key.
    if (wParam == kTrackSelectFirst) PostMessageW(menuBar_, WM_KEYDOWN, VK_DOWN, 0);
    TrackPopup();
    return true;
}

bool CWinCmdBar::OnBarTimer(WPARAM wParam, LPARAM, LRESULT& result) {
    if (wParam != kTrackTimerId) return false;
    // Timers repeat until killed, and this one must ask only once per attempt.
    KillTimer(menuBar_, kTrackTimerId);
    PostMessageW(menuBar_, kTrackMessage, pendingTrack_, pendingRetries_);
    result = 0;
    return true;
}

bool CWinCmdBar::OnBarInitMenuPopup(WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // HIWORD set: the window menu, which the system draws.
    if (ownerDraw_ && !HIWORD(lParam)) ConvertPopup(reinterpret_cast<HMENU>(wParam));
    // Sent, not posted, so that changes the owner makes to the popup are in place before it is
    // shown.
    if (owner_) SendMessageW(owner_, WM_INITMENUPOPUP, wParam, lParam);
    result = 0;
    return true;
}

bool CWinCmdBar::OnBarMenuSelect(WPARAM wParam, LPARAM lParam, LRESULT& result) {
    const UINT flags = HIWORD(wParam);
    // The system reports a closed menu with these two values. The last id and flags stay as they
    // were, and only the menu is forgotten.
    if (flags == 0xFFFF && lParam == 0) {
        lastSelectMenu_ = nullptr;  // the menu closed
    } else {
        lastSelectId_ = selectedItem_ = LOWORD(wParam);
        // OnFilterKey later tests these for MF_POPUP to learn whether the selected item has a
        // cascade.
        lastSelectFlags_ = flags;
        lastSelectMenu_ = reinterpret_cast<HMENU>(lParam);
    }
    if (owner_) SendMessageW(owner_, WM_MENUSELECT, wParam, lParam);
    result = 0;
    return true;
}

bool CWinCmdBar::OnBarForward(WPARAM wParam, LPARAM lParam, LRESULT&) {
    if (owner_) SendMessageW(owner_, lastMessage_, wParam, lParam);
    return false;
}

bool CWinCmdBar::OnBarCommand(WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // Choices from TrackPopup arrive here with kBarCommandTag as lParam, and the owner gets that
    // value too.
    if (owner_) SendMessageW(owner_, WM_COMMAND, wParam, lParam);
    result = 0;
    return true;
}

bool CWinCmdBar::OnBarReflectedCommand(WPARAM wParam, LPARAM, LRESULT& result) {
    // A button chosen from the keyboard arrives as the owner's reflected command.
    const UINT id = LOWORD(wParam);
    // Ids outside the menu buttons are left to the toolbar. With 3 items, 40000 to 40002 are
    // taken.
    if (id < kFirstItemCommand || id >= kFirstItemCommand + static_cast<UINT>(itemCount_)) return false;
    OpenPopup(static_cast<int>(id - kFirstItemCommand));
    result = 0;
    return true;
}

bool CWinCmdBar::OnBarAddButtons(WPARAM, LPARAM, LRESULT& result) {
    if (ownAdd_) {
        // Good for one request only: anything added while the toolbar handles this one is refused
        // again.
        ownAdd_ = false;
        return false;
    }
    // Buttons are the bar's own: others' requests are answered as done.
    result = TRUE;
    return true;
}

bool CWinCmdBar::OnMenuChar(WPARAM wParam, LPARAM, LRESULT& result) {
    if (RunMnemonic(static_cast<char16_t>(LOWORD(wParam)))) {
        // MNC_CLOSE ends the active menu; the popup that RunMnemonic asked for waits in OnBarTrack
        // until that has happened.
        result = MAKELRESULT(1, MNC_CLOSE);
        return true;
    }
    // Handled as well, so neither the owner nor the toolbar looks for a match of its own.
    result = MNC_IGNORE;
    return true;
}

bool CWinCmdBar::RunMnemonic(char16_t ch) {
    const int item = FindMnemonic(AsU16(itemTexts_), ch);
    // Menu items are searched before the right buttons, so a letter used by both opens the popup.
    if (item >= 0 && menuBar_) {
        current_ = item;
        // Posted because the caller may be inside a menu loop or the keyboard hook, where tracking
        // a popup at once would nest in it.
        PostMessageW(menuBar_, kTrackMessage, kTrackSelectFirst, 0);
        return true;
    }
    const int right = FindMnemonic(AsU16(rightTexts_), ch);
    if (right >= 0 && owner_) {
        PostMessageW(owner_, WM_COMMAND, rightIds_[static_cast<size_t>(right)], 0);
        return true;
    }
    // No match; the caller chooses the answer, a beep in ApplyKeyResult or MNC_IGNORE in
    // OnMenuChar.
    return false;
}
