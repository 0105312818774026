#pragma once
// The command bar in place of the main dialog's menu bar: the top-level menu
// items as flat buttons whose popups open under them, arrow-key and mouse
// movement between the popups, Alt+letter mnemonics, a right-aligned toolbar
// of direct commands, and popups whose items the bar draws itself (icon
// column, check mark, accelerator text, colours of the colour scheme).
// There is one bar per process: its hooks reach it through a process-wide pointer.
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "framework/bar_keyboard.h"
#include "framework/gdi_win.h"
#include "framework/menu_icon_sink_win.h"

// Item data of every converted popup item, owned by the bar.
struct MenuItemRecord {
    static constexpr UINT kMagic = 4883;
    UINT magic = kMagic;
    std::wstring text;  // including the TAB and accelerator part
    UINT type = 0;      // the item's type bits before the conversion
    UINT state = 0;
    int image = -1;     // index in the bar's image list, -1 without icon
    bool cascade = false;  // the item opens a submenu
    HMENU menu = nullptr;  // the popup the item is in
};

class CWinCmdBar : public IMenuIconSink {
public:
    // Button n of the menu toolbar has command id 40000 + n.
    static constexpr UINT kFirstItemCommand = 40000;
    static constexpr int kMaxIcons = 256;
    // Posted to the menu toolbar: open the popup of the current item.
    static constexpr UINT kTrackMessage = 2125;
    // Posted to the menu toolbar: leave the keyboard mode (a click came).
    static constexpr UINT kLeaveKeysMessage = 2126;
    // wParam of kTrackMessage: open with the first item selected (as after a Down key).
    static constexpr WPARAM kTrackSelectFirst = 1;
    // How often a popup request waits for a menu that is still ending.
    static constexpr LPARAM kTrackRetries = 50;
    static constexpr UINT_PTR kTrackTimerId = 0x2125;
    // lParam of WM_COMMAND for a command chosen from a bar popup.
    static constexpr LPARAM kBarCommandTag = static_cast<LPARAM>(0xAFFE0000u);

    CWinCmdBar();
    ~CWinCmdBar() override;
    CWinCmdBar(const CWinCmdBar&) = delete;
    CWinCmdBar& operator=(const CWinCmdBar&) = delete;

    // The bar of this process (the last one created), or null.
    static CWinCmdBar* Current();

    // A key event of the GUI thread as the keyboard hook sees it (virtual key,
    // key data); true when the window must not see it.
    bool OnKeyEvent(WPARAM vk, LPARAM keyData);
    // The bar's keyboard mode (Alt or F10 alone): the highlighted button, -1 outside it.
    int KeyboardHighlight() const { return keys_.Highlighted(); }
    // Leaves the keyboard mode (nothing when it is off).
    void LeaveKeyboardMode();

    // Messages of the owner dialog and of the menu toolbar; true when consumed.
    virtual bool OnOwnerMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    virtual bool OnBarMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Draws one converted item into the item's device context.
    virtual void DrawMenuItem(const DRAWITEMSTRUCT& item, const MenuItemRecord& record);

    // The system's menu font (or the default GUI font), its bold form and the item sizes.
    void InitFonts();
    // Creates the menu toolbar under the owner at (0, top), the keyboard hook,
    // and puts the bar in front of the owner's and the toolbar's procedures.
    bool Create(HWND owner);
    // Takes the menu (the previous one and its item records are freed) and
    // shows one button per top-level item.
    void AttachMenu(HMENU menu);
    HMENU Menu() const { return menu_; }
    // Adds a right-hand button (none for id 0) and re-places the right toolbar.
    void AddRightButton(const std::u16string& text, UINT commandId);
    void ClearRightButtons();
    void EnsureRightBar();
    void SetHeight(int h);
    int Height() const { return height_; }
    // Font and square button size of both toolbars.
    void SetBarFont(HFONT font, int buttonSize);
    // Font for popup items and its description (not owned); the bold form follows it.
    void SetMenuFont(HFONT font, const LOGFONTW& logFont);
    // Enters an icon for a command; returns the command id, 0 when nothing was entered.
    UINT AddIcon(HICON icon, UINT commandId) override;
    // Index of the command's first icon, -1 when it has none.
    int IconIndex(UINT commandId) const;
    HIMAGELIST ImageList() const { return imageList_.Get(); }

    // Opens the popup of the current top-level item under its button.
    void TrackPopup();
    // Makes `index` current and opens its popup.
    void OpenPopup(int index);
    // Tracks a context menu at a screen point, right-aligned; the chosen command
    // goes to the owner as WM_COMMAND.
    void ShowContextMenu(HMENU menu, int x, int y);
    // Tracks a menu without bar navigation and returns the chosen id (0 = none);
    // the choice never arrives as WM_COMMAND.
    UINT ChooseFromMenu(HMENU menu, int x, int y, UINT flags);

    // Theme number for the item colours (set with the menu background).
    void SetTheme(int theme) { theme_ = theme; }
    int Theme() const { return theme_; }
    // Colour and brush of a system colour index under the current theme.
    COLORREF MenuColor(int index) const;
    HBRUSH MenuBrush(int index) const;

    // Gives every item of the popup that is not owner-drawn yet a record.
    void ConvertPopup(HMENU popup);
    // The record behind an item's data, only when this bar owns it.
    const MenuItemRecord* FindRecord(ULONG_PTR itemData) const;
    // Item records alive (for leak checks).
    size_t LiveRecordCount() const { return records_.size(); }

    // The owner's window is gone (its toolbars went with it).
    void OnOwnerDestroyed();

    HWND MenuBar() const { return menuBar_; }
    HWND RightBar() const { return rightBar_; }
    HWND Owner() const { return owner_; }
    int CurrentIndex() const { return current_; }
    int TrackedIndex() const { return trackedIndex_; }
    bool MenuMode() const { return menuMode_; }
    int ItemCount() const { return itemCount_; }
    int IconColumn() const { return iconColumn_; }
    int MinItemHeight() const { return minItemHeight_; }

    int top = 0;  // y of the bar in the owner's client area

protected:
    struct Handler {
        UINT msg;
        bool (CWinCmdBar::*fn)(WPARAM wParam, LPARAM lParam, LRESULT& result);
    };

private:
    static LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                      DWORD_PTR self);
    static LRESULT CALLBACK BarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                    DWORD_PTR self);
    static LRESULT CALLBACK KeyboardProc(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK MouseProc(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK FilterProc(int code, WPARAM wParam, LPARAM lParam);
    bool FilterMenuMessage(const MSG& msg);
    bool OnFilterKey(const MSG& msg);
    bool OnFilterMouseMove(const MSG& msg);
    bool OnFilterLeftButton(const MSG& msg);
    int HitTestScreen(POINT screen) const;
    void InstallFilter();
    void RemoveFilter();
    void RemoveKeyboardHook();
    void ApplyKeyResult(const BarKeyResult& r);
    void ShowHighlight(int index);
    // The typed character among the buttons' mnemonics: opens that popup or
    // runs that right-hand button; false when none has it.
    bool RunMnemonic(char16_t ch);
    void PressButton(int index, bool down);
    void MoveToPopup(int index);

    // Bar message handlers, tried in order.
    bool OnBarLeftButton(WPARAM, LPARAM, LRESULT&);
    bool OnBarTrack(WPARAM, LPARAM, LRESULT&);
    bool OnBarTimer(WPARAM, LPARAM, LRESULT&);
    bool OnBarLeaveKeys(WPARAM, LPARAM, LRESULT&);
    bool OnBarInitMenuPopup(WPARAM, LPARAM, LRESULT&);
    bool OnBarMenuSelect(WPARAM, LPARAM, LRESULT&);
    bool OnBarForward(WPARAM, LPARAM, LRESULT&);
    bool OnBarCommand(WPARAM, LPARAM, LRESULT&);
    bool OnBarReflectedCommand(WPARAM, LPARAM, LRESULT&);
    bool OnBarAddButtons(WPARAM, LPARAM, LRESULT&);
    bool OnMeasureItem(WPARAM, LPARAM, LRESULT&);
    bool OnDrawItem(WPARAM, LPARAM, LRESULT&);
    bool OnMenuChar(WPARAM, LPARAM, LRESULT&);
    bool OnOwnerActivate(WPARAM, LPARAM, LRESULT&);
    bool OnOwnerSysCommand(WPARAM, LPARAM, LRESULT&);
    UINT lastMessage_ = 0;  // the message the current handler runs for

    void PlaceRightBar();
    int RightEdgeOfLastButton(HWND toolbar) const;
    void AddButton(HWND toolbar, const std::wstring& text, int commandId);
    void RemakeBoldFont();

    // Records: each belongs to the popup it was made in.
    void FreeRecordsOf(HMENU popup, bool restoreItems);
    void FreeRecordsOfTree(HMENU root);
    void FreeRecordsOfDeadMenus();
    void FreeRecordsIf(const std::vector<HMENU>& popups, bool restoreItems);

    // Fields, in the order of the bar's description.
    bool freePopup_ = false;
    bool ownAdd_ = false;
    int trackedIndex_ = -1;
    int selectedItem_ = -1;
    bool menuMode_ = false;
    int lastSelectId_ = 0;
    POINT lastMouse_{0, 0};
    int current_ = 0;
    UINT lastSelectFlags_ = 0;
    HMENU lastSelectMenu_ = nullptr;  // the popup holding the highlighted item
    HMENU trackedMenu_ = nullptr;     // the popup (or context menu) being tracked
    WPARAM pendingTrack_ = 0;         // a popup request waiting for a menu to end
    LPARAM pendingRetries_ = 0;
    HWND menuBar_ = nullptr;
    HWND owner_ = nullptr;
    int itemCount_ = 0;
    HMENU menu_ = nullptr;
    int height_ = 24;
    HWND rightBar_ = nullptr;
    CGdiObject<HFONT> systemMenuFont_;
    HFONT menuFont_ = nullptr;
    LOGFONTW menuLogFont_{};
    CGdiObject<HFONT> boldMenuFont_;
    int iconColumn_ = 21;
    int minItemHeight_ = 18;
    int imageWidth_ = 16;
    int imageHeight_ = 16;
    bool ownerDraw_ = true;
    int theme_ = 0;
    std::vector<std::wstring> itemTexts_;   // of the menu toolbar's buttons
    std::vector<std::wstring> rightTexts_;  // of the right toolbar's buttons
    std::vector<UINT> rightIds_;

    HHOOK keyboardHook_ = nullptr;
    HHOOK filterHook_ = nullptr;
    HHOOK mouseHook_ = nullptr;  // while the keyboard mode is on: a click leaves it
    BarKeyboard keys_;
    bool highlighted_ = false;  // the keyboard mode's highlight is shown

    // Filled by the icon loader while the GUI thread reads it.
    mutable std::mutex iconLock_;
    CImageListOwner imageList_;
    std::vector<UINT> iconIds_;

    std::vector<std::unique_ptr<MenuItemRecord>> records_;
    std::unordered_set<const MenuItemRecord*> recordSet_;
};
