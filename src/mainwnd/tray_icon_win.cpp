#include "mainwnd/tray_icon_win.h"

#include <iterator>

#include "framework/geometry.h"
#include "framework/wstr_win.h"
#include "lang/lang_archive.h"
#include "mainwnd/tray_icon_rules.h"

namespace {

constexpr DWORD kWatchdogExitCode = 1092;
constexpr DWORD kWatchdogStopWaitMs = 2000;
constexpr UINT kFlagsAll = NIF_MESSAGE | NIF_ICON | NIF_TIP;

Rect ToRect(const RECT& r) { return Rect{r.left, r.top, r.right, r.bottom}; }
RECT ToRECT(const Rect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

}  // namespace

CTrayIcon::~CTrayIcon() { Remove(); }

void CTrayIcon::SetOwner(HWND owner) { owner_ = owner; }

void CTrayIcon::AddIcon(UINT iconId, const std::u16string& tooltip, bool startWatchdog) {
    {
        CCriticalSectionLock lock(lock_);
        ended_.store(false);
        iconId_ = iconId;
        CopyCut(U(tooltip_), kTooltipCapacity, tooltip);
    }
    if (!startWatchdog) {
        RefreshIcon();
        return;
    }
    // The watchdog makes the first add itself: the shell answers from another
    // process, and the caller (a window being built) need not wait for it.
    StopWatchdog();
    stopEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (stopEvent_) watchdogThread_ = CreateThread(nullptr, 0, WatchdogMain, this, 0, &watchdogThreadId_);
    if (!watchdogThread_) RefreshIcon();
}

bool CTrayIcon::Notify(DWORD message, UINT flags, HICON icon, bool withTip, const NOTIFYICONDATAW* info) {
    NOTIFYICONDATAW nid{};
    if (info) nid = *info;
    {
        CCriticalSectionLock lock(lock_);
        nid.cbSize = sizeof(nid);
        nid.hWnd = owner_;
        nid.uID = iconId_;
        nid.uFlags = flags;
        nid.uCallbackMessage = kCallbackMessage;
        nid.hIcon = icon;
        if (withTip) CopyCut(U(nid.szTip), std::size(nid.szTip), U(tooltip_));
    }
    return shellCall_(message, &nid) != FALSE;
}

bool CTrayIcon::IconExists() { return Notify(NIM_MODIFY, NIF_MESSAGE, nullptr, true); }

void CTrayIcon::RefreshIcon() {
    // After the icon was deleted at program end nothing may add it again.
    if (ended_.load()) return;
    // A local handle: the GUI thread and the watchdog may both be here.
    HICON icon = CurrentIcon();
    // Adding first: at start (and whenever the watchdog finds it gone) the
    // icon is missing, so one call to the shell does instead of two. An add
    // of an icon that is still there fails, and the update follows.
    if (!Notify(NIM_ADD, kFlagsAll, icon, true)) Notify(NIM_MODIFY, kFlagsAll, icon, true);
    if (icon) DestroyIcon(icon);
    // The end came while this call was in the shell: its delete may have run
    // before the add, so delete once more.
    if (ended_.load()) Notify(NIM_DELETE, kFlagsAll, nullptr, false);
}

HICON CTrayIcon::CurrentIcon() {
    {
        CCriticalSectionLock lock(lock_);
        if (override_) return CopyIcon(override_);
    }
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(iconId_), IMAGE_ICON,
                                         GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                         LR_DEFAULTCOLOR));
}

void CTrayIcon::SetIconOverride(HICON icon, const std::u16string& tooltip) {
    HICON copy = icon ? CopyIcon(icon) : nullptr;
    HICON old = nullptr;
    {
        CCriticalSectionLock lock(lock_);
        old = override_;
        override_ = copy;
        CopyCut(U(tooltip_), kTooltipCapacity, tooltip);
    }
    if (old) DestroyIcon(old);
    if (ended_.load() || iconId_ == 0) return;
    // The caller's icon lives through this call; only the resource icon is loaded.
    HICON loaded = icon ? nullptr : CurrentIcon();
    Notify(NIM_MODIFY, NIF_ICON | NIF_TIP, icon ? icon : loaded, true);
    if (loaded) DestroyIcon(loaded);
}

void CTrayIcon::SetTooltip(const std::u16string& tooltip) {
    {
        CCriticalSectionLock lock(lock_);
        CopyCut(U(tooltip_), kTooltipCapacity, tooltip);
    }
    if (ended_.load() || iconId_ == 0) return;
    Notify(NIM_MODIFY, NIF_TIP, nullptr, true);
}

bool CTrayIcon::ShowBalloon(const std::u16string& title, const std::u16string& text) {
    if (ended_.load() || iconId_ == 0) return false;
    NOTIFYICONDATAW info{};
    CopyCut(U(info.szInfoTitle), std::size(info.szInfoTitle), title);
    CopyCut(U(info.szInfo), std::size(info.szInfo), text);
    info.dwInfoFlags = NIIF_INFO | NIIF_NOSOUND;
    return Notify(NIM_MODIFY, NIF_INFO, nullptr, false, &info);
}

DWORD WINAPI CTrayIcon::WatchdogMain(void* param) {
    auto* self = static_cast<CTrayIcon*>(param);
    HANDLE stop = self->stopEvent_;
    self->RefreshIcon();
    while (WaitForSingleObject(stop, self->watchdogPeriodMs_) == WAIT_TIMEOUT) {
        if (self->ended_.load()) break;
        if (!self->IconExists()) self->RefreshIcon();
    }
    return 0;
}

void CTrayIcon::StopWatchdog() {
    if (stopEvent_) SetEvent(stopEvent_);
    if (watchdogThread_) {
        // The wait only ever blocks on a shell call in progress; the thread
        // is ended by force when that does not return.
        if (WaitForSingleObject(watchdogThread_, kWatchdogStopWaitMs) == WAIT_TIMEOUT)
            TerminateThread(watchdogThread_, kWatchdogExitCode);
        CloseHandle(watchdogThread_);
    }
    if (stopEvent_) CloseHandle(stopEvent_);
    watchdogThread_ = nullptr;
    watchdogThreadId_ = 0;
    stopEvent_ = nullptr;
}

void CTrayIcon::Remove() {
    // The flag first: from here on nobody adds the icon again.
    if (!ended_.exchange(true) && iconId_ != 0) Notify(NIM_DELETE, kFlagsAll, nullptr, false);
    StopWatchdog();
    CCriticalSectionLock lock(lock_);
    if (override_) DestroyIcon(override_);
    override_ = nullptr;
}

void CTrayIcon::HideToTray(HWND window, bool animate) {
    ANIMATIONINFO ai{};
    ai.cbSize = sizeof(ai);
    if (animate && SystemParametersInfoW(SPI_GETANIMATION, sizeof(ai), &ai, 0) && ai.iMinAnimate != 0) {
        RECT from{}, to{};
        GetWindowRect(window, &from);
        TrayRect(&to);
        DrawAnimatedRects(window, IDANI_CAPTION, &from, &to);
    }
    ShowWindow(window, SW_HIDE);
}

void CTrayIcon::TrayRect(RECT* rect) {
    HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr);
    // 1.
    if (taskbar) {
        if (HWND notify = FindWindowExW(taskbar, nullptr, L"TrayNotifyWnd", nullptr)) {
            GetWindowRect(notify, rect);
            return;
        }
    }
    // 2.
    APPBARDATA abd{};
    abd.cbSize = sizeof(abd);
    if (SHAppBarMessage(ABM_GETTASKBARPOS, &abd)) {
        if (auto r = TrayRectFromTaskbar(ToRect(abd.rc), abd.uEdge)) *rect = ToRECT(*r);
        return;
    }
    // 3.
    RECT rc{};
    if (taskbar && GetWindowRect(taskbar, &rc)) {
        *rect = ToRECT(TrayRectFromTaskbarWindow(ToRect(rc)));
        return;
    }
    // 4.
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &rc, 0);
    *rect = ToRECT(TrayRectFromWorkArea(ToRect(rc)));
}

void CTrayIcon::ForceForeground(HWND window) {
    if (!IsWindow(window)) return;
    BYTE keys[256] = {};
    if (GetKeyboardState(keys) && !(keys[VK_MENU] & 0x80)) keybd_event(VK_MENU, 0, KEYEVENTF_EXTENDEDKEY, 0);
    SetForegroundWindow(window);
    if (GetKeyboardState(keys) && !(keys[VK_MENU] & 0x80))
        keybd_event(VK_MENU, 0, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, 0);
}

void CTrayIcon::BringToFront(HWND window) {
    ShowWindow(window, SW_HIDE);
    ForceForeground(window);
    ShowWindow(window, SW_SHOW);
}

HMENU CTrayIcon::BuildTrayMenu(HMENU programPopup) {
    HMENU menu = CreatePopupMenu();
    if (!menu) return nullptr;
    if (programPopup) {
        const std::u16string caption = LangText(67) + std::u16string(u"\t>>");
        AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(programPopup), W(caption.c_str()));
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    }
    AppendMenuW(menu, MF_STRING, 32916, W(LangText(7)));
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, 32921, W(AppInfoText(19)));
    return menu;
}

void CTrayIcon::DestroyTrayMenu(HMENU menu) {
    if (!menu) return;
    // Destroying a menu destroys its submenus: take the borrowed one out first.
    for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i)
        if (GetSubMenu(menu, i)) RemoveMenu(menu, i, MF_BYPOSITION);
    DestroyMenu(menu);
}

CTrayIcon& TrayIcon() {
    static CTrayIcon icon;
    return icon;
}
