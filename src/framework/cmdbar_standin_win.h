#pragma once
// Stand-in for the owner-drawn command bar, until that is built: a flat
// toolbar with one text button per top-level menu item (each opens its popup
// with TrackPopupMenu) and a right-aligned toolbar of direct command buttons.
// It keeps the interface the dialog framework uses of the real bar.
#include <windows.h>
#include <commctrl.h>

#include <mutex>
#include <string>
#include <vector>

#include "framework/gdi_win.h"
#include "framework/menu_icon_sink_win.h"

class CCmdBarStandIn final : public IMenuIconSink {
public:
    // First command id of the menu toolbar's buttons (button n has 40000 + n).
    static constexpr UINT kFirstItemCommand = 40000;
    static constexpr int kMaxIcons = 256;

    CCmdBarStandIn();
    ~CCmdBarStandIn() override;
    CCmdBarStandIn(const CCmdBarStandIn&) = delete;
    CCmdBarStandIn& operator=(const CCmdBarStandIn&) = delete;

    // The system's menu font (or the default GUI font) for popup items.
    void InitFonts();
    // Creates the menu toolbar as a child of the owner at (0, top).
    bool Create(HWND owner);
    // Takes ownership of the menu (the previous one is destroyed) and shows
    // one button per top-level item.
    void AttachMenu(HMENU menu);
    HMENU Menu() const { return menu_; }
    // Adds a right-hand button (none for id 0) and re-places the right toolbar.
    void AddRightButton(const std::u16string& text, UINT commandId);
    void ClearRightButtons();
    // Makes sure the right toolbar exists.
    void EnsureRightBar();
    // The bar's height; both toolbars are placed at the bar's top.
    void SetHeight(int h);
    int Height() const { return height_; }
    // Font and square button size of both toolbars.
    void SetBarFont(HFONT font, int buttonSize);
    // Font for popup items and its description (not owned).
    void SetMenuFont(HFONT font, const LOGFONTW& logFont);
    // Enters an icon for a command; returns the command id, 0 when nothing was entered.
    UINT AddIcon(HICON icon, UINT commandId) override;
    // Index of the command's icon, -1 when it has none.
    int IconIndex(UINT commandId) const;
    // Opens the popup of top-level item `index` under its button.
    void TrackPopup(int index);
    // Tracks a context menu at a screen point, right-aligned, right button; the
    // chosen command arrives at the owner as WM_COMMAND.
    void ShowContextMenu(HMENU menu, int x, int y);
    // Tracks a context menu with the given flags and returns the chosen id (0 = none).
    UINT ChooseFromMenu(HMENU menu, int x, int y, UINT flags);

    // The owner's window is gone (its toolbars went with it).
    void OnOwnerDestroyed();

    HWND MenuBar() const { return menuBar_; }
    HWND RightBar() const { return rightBar_; }
    HWND Owner() const { return owner_; }

    int top = 0;  // y of the bar in the owner's client area

private:
    // Swallows the release of an Alt key the thread never saw go down (the
    // synthetic one of bringing the window forward), so the system starts no
    // menu mode of its own.
    static LRESULT CALLBACK KeyboardProc(int code, WPARAM wParam, LPARAM lParam);
    void RemoveHook();

    static LRESULT CALLBACK BarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                    DWORD_PTR self);
    void PlaceRightBar();
    int RightEdgeOfLastButton(HWND toolbar) const;

    HHOOK keyboardHook_ = nullptr;
    HWND owner_ = nullptr;
    HWND menuBar_ = nullptr;
    HWND rightBar_ = nullptr;
    HMENU menu_ = nullptr;
    int height_ = 24;
    int itemCount_ = 0;
    CGdiObject<HFONT> systemMenuFont_;
    HFONT menuFont_ = nullptr;
    LOGFONTW menuLogFont_{};

    // Filled by the icon loader while the GUI thread reads it.
    mutable std::mutex iconLock_;
    HIMAGELIST imageList_ = nullptr;
    std::vector<UINT> iconIds_;
};
