#pragma once
// Base of the program's top-level dialogs: modeless creation and binding,
// keyboard handling through the message loop, the common initialisation
// (zoom, icons, tray icon, toolbars, command bar, banner, menu, title),
// message routing with reflection of child notifications, and closing.
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>

#include "app/msg_loop_win.h"
#include "framework/cmdbar_win.h"
#include "framework/gdi_win.h"
#include "framework/link_label_win.h"

class CDlgBase;

// Runs LoadMenuIcons of its dialog once, away from the GUI thread.
class CIconLoader;

// The application's shared command handler for every command the dialog's own
// table leaves; true when it handled the id. The main window installs it. The
// base keeps the framework's own commands (zoom, exit, bring to front) for the
// ids the handler leaves.
using SharedCommandHandler = bool (*)(CDlgBase& dlg, WPARAM wParam, LPARAM lParam);
void SetSharedCommandHandler(SharedCommandHandler handler);

// Commands and codes the framework answers.
inline constexpr UINT kTrayCallbackMessage = WM_APP + 100;  // 32868
inline constexpr WORD kCmdAlwaysOnTop = 32905;
inline constexpr WORD kCmdExit = 32916;
inline constexpr WORD kCmdBringToFront = 32921;
inline constexpr WORD kCmdZoomOut = 33335;
inline constexpr WORD kCmdZoomIn = 33336;
inline constexpr WORD kCmdHelp = 33206;
inline constexpr WORD kCmdUninstallElevated = 33203;
inline constexpr WORD kCmdUninstallRegistered = 33204;
inline constexpr WORD kCmdUninstallThisCopy = 44993;
inline constexpr WPARAM kSysCmdExit = 17;
inline constexpr WPARAM kSysCmdTray = 18;
inline constexpr UINT kReflectOffset = 0x2000;

// Control ids the framework templates share.
inline constexpr int kIdBanner = 1133;
inline constexpr int kIdBannerSeparator = 1134;
inline constexpr int kIdBottomSeparator = 1135;
inline constexpr int kIdBarPlaceholder = 33206;
inline constexpr int kIdStatusLine = 1009;
inline constexpr int kIdAutostartCheck = 1100;
inline constexpr int kIdToolbars = 59392;
inline constexpr int kCaptionToolbarResource = 206;
inline constexpr int kStatusToolbarResource = 245;
inline constexpr int kAppIconResource = 100;

class CDlgBase : public CMessageFilter, public CIdleHandler {
public:
    CDlgBase();
    virtual ~CDlgBase();
    CDlgBase(const CDlgBase&) = delete;
    CDlgBase& operator=(const CDlgBase&) = delete;

    // Modeless, ownerless dialog from the program's template resource; null on failure.
    HWND Create(UINT dialogTemplateId);
    // The same from a template in memory (extended format); it must outlive the window.
    HWND CreateFromMemory(UINT dialogTemplateId, const void* dialogTemplate, size_t size);

    // Slots 0..9, in this order.
    // The base message map; true when the message was handled, its answer in result.
    virtual bool RouteMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // The procedure that feeds the bound window's messages into RouteMessage.
    virtual DLGPROC DialogProcedure();
    virtual void OnWindowDestroyed();
    // Called while the Program menu is built, so a derived dialog can append items.
    virtual void ExtendProgramMenu(HMENU popup);
    // The notification-area context menu.
    virtual void ShowTrayMenu();
    // Builds and returns the application menu.
    virtual HMENU BuildMenu();
    // Called once the notification-area menu is built, so a derived dialog
    // can append items after the framework's; program is the borrowed
    // Program popup (may be null).
    virtual void ExtendTrayMenu(HMENU tray, HMENU program);
    // The framework's texts, the title, the command bar and the bar layout.
    virtual void ApplyTexts();
    // Destroys the window, sleeps 100 ms and posts the quit message (code 0); the flag has no effect.
    virtual void CloseApp(bool flag);
    virtual void OnTimer(UINT_PTR id);
    // Runs on the icon-loader thread and fills the command bar's icon table.
    virtual void LoadMenuIcons();

    // Message filter: dialog keyboard handling; true when the message was consumed.
    bool PreTranslateMessage(MSG* msg) override;
    // Idle handler: nothing to do.
    bool OnIdle() override;

    // Places the command bar, the caption toolbar and the status toolbar.
    void LayoutBars();
    // Autostart image and zoom limits on the caption toolbar.
    void UpdateCaptionBar();
    // Starts the own executable again with the restart marker (elevated with
    // the verb "runas"); on success closes this instance. The marker lets the
    // new copy start while this one still holds the single-instance mutex.
    bool RestartSelf(const wchar_t* verb = nullptr);
    // The framework's part of the command dispatch (zoom, exit, bring to front); true when handled.
    bool DispatchCommand(WPARAM wParam, LPARAM lParam);
    // Hides the window to the notification area (Esc, close box, To-Tray).
    void HideToTray();

    HWND Window() const { return window; }
    UINT TemplateId() const { return templateId; }
    // Zoom level read at initialisation (0..4).
    int ZoomLevel() const { return zoomLevel; }
    bool AutostartOn() const;
    // The autostart state after the check box or its button changed it.
    void SetAutostartState(bool on);
    CWinCmdBar& CmdBar() { return cmdBar; }
    HWND CaptionBar() const { return captionBar; }
    HWND StatusBar() const { return statusBar; }
    bool TrayMode() const { return trayMode; }
    bool AlwaysOnTop() const { return alwaysOnTop; }
    // The registered uninstall command the menu was built with (empty when none).
    const std::u16string& UninstallCommand() const { return uninstallCommand; }

protected:
    // The initialisation of WM_INITDIALOG; returns its result (1).
    LRESULT OnInitDialog();
    // WM_NOTIFY TTN_GETDISPINFOW for the toolbars' tooltips.
    void OnTooltipText(NMTTDISPINFOW* info);
    // Reflection of child notifications as message + 0x2000; false when no control is found.
    bool ReflectNotification(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // The bar placeholder (33206): its pixel height and font.
    int PlaceholderHeight() const;
    HFONT PlaceholderFont() const;
    // The template this window was created from (extended format), or null.
    const void* DialogTemplate() const { return templateData; }
    size_t DialogTemplateSize() const { return templateSize; }
    // The text of the window title for this process.
    std::u16string WindowTitle() const;

    // Fields, in this order.
    HWND window = nullptr;
    UINT templateId = 0;
    CWinCmdBar cmdBar;
    bool trayMode = true;
    bool alwaysOnTop = false;
    HWND captionBar = nullptr;
    HWND statusBar = nullptr;
    CLinkLabel statusLink;  // the status line (1009) turned into a link
    std::unique_ptr<CIconLoader> iconLoader;

    int zoomLevel = 0;
    bool hotkeyFeature = false;  // the Hotkey item of the Program menu
    std::u16string uninstallCommand;  // registration test of the uninstall item

private:
    static INT_PTR CALLBACK StartDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK BoundDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    bool BaseMap(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void EnlistForBinding();
    void WithdrawFromBinding();
    void CreateToolbars();
    void SetStatusLinkTarget(HFONT font);
    void ReleaseWindowResources();
    void ReleaseChildResources();
    void AppendProgramMenu(HMENU menu);
    void AppendInfoMenu(HMENU menu);
    bool UninstallRegistered(UINT* command);
    void ChangeZoom(int step);

    const void* templateData = nullptr;
    size_t templateSize = 0;
    CImageListOwner captionImageList;  // read by the icon loader
    CImageListOwner statusImageList;
    std::wstring tooltipBuffer;
    bool registered = false;
};

// Percentage for a zoom level: 125/150/175/200 for levels 1..4; otherwise the
// screen's DPI scale (at least 100).
double ZoomPercent(int level);
// Re-lays out a dialog from its template resource at a percentage.
void ApplyTemplateZoom(HWND window, UINT templateId, double percent);
// The same from a template in memory (extended format).
void ApplyTemplateZoom(HWND window, const void* dialogTemplate, size_t size, double percent);
// A dialog item's window rectangle in the dialog's client coordinates; empty
// when there is no such item.
RECT DialogItemRect(HWND dialog, int id);
// The full path of the running executable, of any length.
std::wstring OwnExePath();
// Places a window over another (or its parent/owner, or the work area), clamped to the area.
void CenterOverOwner(HWND window, HWND centerOn);
// Gives the status toolbar its icon list (shell icon 14, application icon
// 154, shell icon 28, at the given size). When that list cannot be made the
// toolbar keeps showing the list of its bitmap, which then moves to `owner`.
void AttachStatusImages(HWND statusBar, int iconWidth, int iconHeight, CImageListOwner& bitmapImages,
                        CImageListOwner& owner);
// Sets a toolbar button's text and gives it the autosize style.
void SetToolbarButtonText(HWND toolbar, int commandId, const std::u16string& text);
// Gives a window the program's shared big and small icon.
void SetAppWindowIcons(HWND window);
// Fills control 1133 of a dialog with the header banner.
void DrawHeaderBanner(HWND window);
// Loads the imaging library for the banner (null when it is missing); tests
// put a failing loader in place to see the fallback. Null restores the default.
using ImagingLibraryLoader = HMODULE (*)();
void SetImagingLibraryLoader(ImagingLibraryLoader loader);
// Deletes the banner bitmap DrawHeaderBanner gave the dialog (at window end).
void ReleaseHeaderBanner(HWND window);
// Loads the imaging library and decodes the banner on a helper thread while
// the window is being built; the next DrawHeaderBanner on this thread takes
// the result instead of decoding again. The scope ends (and waits for) the
// helper and frees an unused result.
class CHeaderBannerPrefetch {
public:
    CHeaderBannerPrefetch();
    ~CHeaderBannerPrefetch();
    CHeaderBannerPrefetch(const CHeaderBannerPrefetch&) = delete;
    CHeaderBannerPrefetch& operator=(const CHeaderBannerPrefetch&) = delete;
};
