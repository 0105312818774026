/*
 * Binds a Win32 dialog window to a CDlgBase object and gives derived dialogs their shared
 * behaviour. Creation puts the object on a list tagged with its thread; the window's first message
 * takes it off and stores it in the window's user data. From there messages pass through
 * HandleMessage and the virtual RouteMessage to BaseMap, which answers them or sends notifications
 * back to the child control concerned. OnInitDialog builds the bars in a fixed order and ends with
 * ApplyTexts and LayoutBars, which also run after a language change. Teardown has two steps:
 * WM_DESTROY frees what needs living children, WM_NCDESTROY cuts the link between window and
 * object.
 */
#include "framework/dlg_base_win.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/activation_win.h"
#include "app/app_module_win.h"
#include "app/app_state.h"
#include "app/critical_section_win.h"
#include "app/startup_mode.h"
#include "framework/icon_loader_win.h"
#include "framework/layout.h"
#include "framework/exe_path_win.h"
#include "framework/launch_win.h"
#include "framework/theme_win.h"
#include "framework/title.h"
#include "framework/tooltip_text.h"
#include "framework/wstr_win.h"
#include "framework/zoom.h"
#include "lang/lang_archive.h"
#include "lang/lang_menu.h"
#include "lang/translation_win.h"
#include "mainwnd/tray_icon_win.h"
#include "settings/admin_test_win.h"
#include "settings/autostart_win.h"
#include "settings/ini_settings_win.h"
#include "settings/setting_keys.h"
#include "settings/setting_win.h"

namespace {

// The creation list: objects waiting for their window's first message, each
// with the thread that creates it. Newest first.
struct PendingDialog {
    // Not owned. The destructor withdraws the object, so an entry cannot outlive its dialog.
    CDlgBase* dlg;
    DWORD threadId;
};

// A function-local static is built on first use, so the lock is ready even for a dialog created
// during static initialisation.
CCriticalSection& CreationLock() {
    static CCriticalSection lock;
    return lock;
}
// The reference is to be used only while CreationLock is held; the list itself has no protection.
std::vector<PendingDialog>& CreationList() {
    static std::vector<PendingDialog> list;
    return list;
}

// One handler for all dialogs in the process. Null means none is installed, and DispatchCommand
// then goes straight to the framework's own commands.
SharedCommandHandler g_sharedHandler = nullptr;


// Messages whose answer is the dialog procedure's return value itself rather
// than DWLP_MSGRESULT.
bool AnswersDirectly(UINT msg) {
    // For these messages the system reads the returned value itself, for example the brush handle
    // for WM_CTLCOLORSTATIC. HandleMessage would lose the answer if it returned TRUE and stored
    // the value in DWLP_MSGRESULT.
    switch (msg) {
    case WM_INITDIALOG:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: return true;
    default: return false;
    }
}

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

// Pointer size tells the bitness of this process, not of Windows; RunsUnderWow64 covers a 32-bit
// process on 64-bit Windows.
bool Is64BitProcess() { return sizeof(void*) == 8; }

bool RunsUnderWow64() {
    using IsWow64Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
    // Looked up at run time, so a system without this export gives false instead of failing to
    // load the program.
    auto fn = reinterpret_cast<IsWow64Fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "IsWow64Process")));
    BOOL wow = FALSE;
    return fn && fn(GetCurrentProcess(), &wow) && wow;
}

}  // namespace

std::wstring OwnExePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A truncated result returns the full buffer size, so only a smaller count proves that the
        // path fitted. With 260 characters, a return of 259 is complete, while 260 leads to
        // another try with 520. A failed call returns 0 and ends the loop with an empty string.
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

RECT DialogItemRect(HWND parent, int id) {
    RECT rc{};
    if (HWND child = GetDlgItem(parent, id)) {
        GetWindowRect(child, &rc);
        // Passing exactly two points makes the system treat them as a rectangle, so left stays
        // below right in a mirrored (right-to-left) parent too.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
    }
    return rc;
}

void SetSharedCommandHandler(SharedCommandHandler handler) { g_sharedHandler = handler; }

CDlgBase::CDlgBase() = default;

// Derived parts are already gone here, so the WM_DESTROY and WM_NCDESTROY sent by DestroyWindow
// reach the base versions of the virtual methods, not the overrides.
CDlgBase::~CDlgBase() {
    // A window still alive here would call into a half-destroyed object.
    if (window && IsWindow(window)) DestroyWindow(window);
    WithdrawFromBinding();
    // Must happen before the members are destroyed: captionImageList is declared after iconLoader,
    // so it would go first while the loader thread may still read it.
    iconLoader.reset();
}

// ---------------------------------------------------------------------------
// Creation and binding

void CDlgBase::EnlistForBinding() {
    CCriticalSectionLock lock(CreationLock());
    auto& list = CreationList();
    // Inserting at the front makes the latest creation on a thread match first. If dialog A is
    // waiting and the same thread starts B, the next new window binds to B, and A stays listed for
    // its own.
    list.insert(list.begin(), PendingDialog{this, GetCurrentThreadId()});
}

void CDlgBase::WithdrawFromBinding() {
    CCriticalSectionLock lock(CreationLock());
    auto& list = CreationList();
    // Matches by object, not by thread, and does nothing when StartDialogProc has already taken
    // the entry.
    list.erase(std::remove_if(list.begin(), list.end(), [this](const PendingDialog& p) { return p.dlg == this; }),
               list.end());
}

HWND CDlgBase::Create(UINT dialogTemplateId) {
    templateId = dialogTemplateId;
    // Cleared first, so a failed lookup cannot leave an earlier template behind; OnInitDialog
    // skips the zoom layout when the pointer is null.
    templateData = nullptr;
    templateSize = 0;
    if (HRSRC res = FindResourceW(Instance(), MAKEINTRESOURCEW(dialogTemplateId), reinterpret_cast<LPCWSTR>(RT_DIALOG))) {
        if (HGLOBAL data = LoadResource(Instance(), res)) {
            // Resource memory stays valid as long as the module is loaded, so the pointer can be
            // kept and needs no release.
            templateData = LockResource(data);
            templateSize = SizeofResource(Instance(), res);
        }
    }
    // Must come before the create call, which sends the window's first messages, WM_INITDIALOG
    // among them, before it returns.
    EnlistForBinding();
    HWND hwnd = CreateDialogParamW(Instance(), MAKEINTRESOURCEW(dialogTemplateId), nullptr, StartDialogProc, 0);
    // Nothing took the entry: take it back so no later window binds to it.
    if (!hwnd) WithdrawFromBinding();
    return hwnd;
}

HWND CDlgBase::CreateFromMemory(UINT dialogTemplateId, const void* dialogTemplate, size_t size) {
    // All three fields are set before creation because OnInitDialog runs inside the create call
    // and reads the template for the zoom layout. Only the pointer is kept, not a copy.
    templateId = dialogTemplateId;
    templateData = dialogTemplate;
    templateSize = size;
    EnlistForBinding();
    HWND hwnd = CreateDialogIndirectParamW(Instance(), static_cast<LPCDLGTEMPLATEW>(dialogTemplate), nullptr,
                                           StartDialogProc, 0);
    if (!hwnd) WithdrawFromBinding();
    return hwnd;
}

INT_PTR CALLBACK CDlgBase::StartDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    CDlgBase* self = nullptr;
    {
        // The lock covers the list access only. Holding it while the message is handled would
        // block dialog creation on other threads for that time.
        CCriticalSectionLock lock(CreationLock());
        auto& list = CreationList();
        const DWORD thread = GetCurrentThreadId();
        // The first messages arrive on the thread that called the create function, so the thread
        // id is enough to find the waiting object.
        auto it = std::find_if(list.begin(), list.end(), [thread](const PendingDialog& p) { return p.threadId == thread; });
        if (it != list.end()) {
            self = it->dlg;
            list.erase(it);
        }
    }
    if (!self) return FALSE;
    // Set before anything is forwarded: the handlers work on this field, and BoundDialogProc
    // rejects messages whose window differs from it.
    self->window = hwnd;
    SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
    // Later messages go straight to the bound procedure and no longer search the list. The virtual
    // call lets a derived dialog supply its own.
    SetWindowLongPtrW(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(self->DialogProcedure()));
    // The message that caused the binding is handled as well, otherwise the object would miss it.
    return self->HandleMessage(msg, wParam, lParam);
}

INT_PTR CALLBACK CDlgBase::BoundDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CDlgBase*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    // The user data is 0 once WM_NCDESTROY has been handled, so late messages fall to the default
    // handling.
    if (!self || self->window != hwnd) return FALSE;
    return self->HandleMessage(msg, wParam, lParam);
}

DLGPROC CDlgBase::DialogProcedure() { return BoundDialogProc; }

INT_PTR CDlgBase::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    const bool handled = RouteMessage(msg, wParam, lParam, result);
    // Runs after routing, so a derived dialog's WM_DESTROY handler still finds the loader, tray
    // icon and banner in place.
    if (msg == WM_DESTROY) ReleaseChildResources();
    if (msg == WM_NCDESTROY) {
        HWND gone = window;
        ReleaseWindowResources();
        window = nullptr;
        SetWindowLongPtrW(gone, DWLP_USER, 0);
        // Comes last, with the object already unbound; no member is touched after this call.
        OnWindowDestroyed();
        return FALSE;
    }
    if (!handled) return FALSE;
    if (AnswersDirectly(msg)) return static_cast<INT_PTR>(result);
    SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
    return TRUE;
}

void CDlgBase::ReleaseWindowResources() {
    // The flag is set only where the filter and idle handler were added, so a dialog that never
    // got that far removes nothing.
    if (registered) {
        if (CMsgLoop* loop = Module().GetMessageLoop()) {
            loop->RemoveMessageFilter(this);
            loop->RemoveIdleHandler(this);
        }
        registered = false;
    }
    cmdBar.OnOwnerDestroyed();
    // The toolbars are child windows and are already destroyed at WM_NCDESTROY, so their handles
    // are only forgotten. The image lists follow, now that no toolbar shows them.
    captionBar = nullptr;
    statusBar = nullptr;
    captionImageList.Reset();
    statusImageList.Reset();
    captionDisabledImages.Reset();
}

// While the children still exist (WM_DESTROY reaches the dialog before them).
void CDlgBase::ReleaseChildResources() {
    // The loader touches the command bar; it must be finished before the bar goes.
    iconLoader.reset();
    // The tray icon is shared by the program; the owner test keeps this dialog from removing an
    // icon that now belongs to another window.
    if (trayMode && TrayIcon().Owner() == window) TrayIcon().Remove();
    statusLink.Detach();
    ReleaseHeaderBanner(window);
}

// IsDialogMessageW handles Tab, arrow keys, Enter and Esc. True means the message has already been
// processed, so the loop must not dispatch it again.
bool CDlgBase::PreTranslateMessage(MSG* msg) { return window && IsDialogMessageW(window, msg); }

bool CDlgBase::OnIdle() { return false; }

// ---------------------------------------------------------------------------
// Routing

bool CDlgBase::RouteMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    return BaseMap(msg, wParam, lParam, result);
}

bool CDlgBase::BaseMap(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    const UINT activation = App().ActivationMessage;
    if (msg == WM_INITDIALOG) {
        result = OnInitDialog();
        return true;
    }
    if (msg == kTrayCallbackMessage) {
        // The low word of lParam holds the mouse message. The left button toggles the window
        // between hidden and shown, the right one opens the menu.
        if (LOWORD(lParam) == WM_LBUTTONDOWN) {
            if (IsWindowVisible(window)) {
                ShowWindow(window, SW_HIDE);
            } else {
                ShowWindow(window, SW_SHOW);
                // Posted rather than sent, so the window comes to the front after this handler has
                // returned.
                PostMessageW(window, WM_COMMAND, kCmdBringToFront, 0);
            }
        } else if (LOWORD(lParam) == WM_RBUTTONDOWN) {
            ShowTrayMenu();
        }
        result = 0;
        return true;
    }
    // The message number is only known at run time. The zero test keeps WM_NULL, which is message
    // 0, from passing as an activation when no number is set.
    if (activation != 0 && msg == activation) {
        result = HandleActivationMessage(window, wParam, lParam);
        return true;
    }
    if (msg == WM_SYSCOMMAND) {
        if (wParam == kSysCmdTray && trayMode) {
            if (IsWindowVisible(window)) {
                HideToTray();
            } else {
                ShowWindow(window, SW_SHOW);
                PostMessageW(window, WM_COMMAND, kCmdBringToFront, 0);
            }
            result = 0;
            return true;
        }
        if (wParam == kSysCmdExit) {
            SendMessageW(window, WM_COMMAND, kCmdExit, 0);
            result = 0;
            return true;
        }
        // Leaves moving, sizing and closing to the system. SC_CLOSE leads to WM_CLOSE, which the
        // default dialog handling turns into the IDCANCEL command handled below.
        return false;
    }
    if (msg == WM_COMMAND) {
        const WORD id = LOWORD(wParam);
        // Enter can arrive as IDOK. It is taken here without effect, so it neither closes the
        // window nor reaches the command handlers.
        if (id == IDOK) {
            result = 0;
            return true;
        }
        // Reached by Esc, the close box and the command bar's tray button: hides the window in
        // tray mode, otherwise exits.
        if (id == IDCANCEL) {
            if (trayMode)
                HideToTray();
            else
                PostMessageW(window, WM_COMMAND, kCmdExit, 0);
            result = 0;
            return true;
        }
        // Commands come first; only what no handler claims goes back to the control that sent it.
        if (DispatchCommand(wParam, lParam)) {
            result = 0;
            return true;
        }
        return ReflectNotification(msg, wParam, lParam, result);
    }
    if (msg == WM_NOTIFY) {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (hdr && hdr->code == TTN_GETDISPINFOW) {
            OnTooltipText(reinterpret_cast<NMTTDISPINFOW*>(lParam));
            result = 0;
            return true;
        }
        return ReflectNotification(msg, wParam, lParam, result);
    }
    if (msg == WM_TIMER) {
        OnTimer(wParam);
        result = 0;
        return true;
    }
    return ReflectNotification(msg, wParam, lParam, result);
}

// Finds the child control a notification is about and sends it the same message shifted by
// kReflectOffset, so the control can handle its own events. WM_COMMAND (0x0111) thus arrives as
// 0x2111. The return value says that a control was found, not that it did anything with the
// message.
bool CDlgBase::ReflectNotification(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    HWND target = nullptr;
    switch (msg) {
    case WM_COMMAND:
        // Menu and accelerator commands carry no control handle, so they have no target and are
        // not reflected.
        if (lParam) target = reinterpret_cast<HWND>(lParam);
        break;
    case WM_NOTIFY:
        if (lParam) target = reinterpret_cast<NMHDR*>(lParam)->hwndFrom;
        break;
    case WM_PARENTNOTIFY:
        switch (LOWORD(wParam)) {
        case WM_CREATE:
        case WM_DESTROY: target = reinterpret_cast<HWND>(lParam); break;
        default: target = GetDlgItem(window, HIWORD(wParam)); break;
        }
        break;
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_COMPAREITEM:
    case WM_DELETEITEM:
        // An owner-drawn menu sends these messages with wParam 0, which names no control.
        if (wParam) target = GetDlgItem(window, static_cast<int>(wParam));
        break;
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: target = reinterpret_cast<HWND>(lParam); break;
    default: return false;
    }
    // Only our own children: a handle from elsewhere (or none) is not claimed.
    if (!target || !IsWindow(target) || target == window || !IsChild(window, target)) return false;
    result = SendMessageW(target, msg + kReflectOffset, wParam, lParam);
    return true;
}

// ---------------------------------------------------------------------------
// Commands

bool CDlgBase::DispatchCommand(WPARAM wParam, LPARAM lParam) {
    if (g_sharedHandler && g_sharedHandler(*this, wParam, lParam)) return true;
    // A command matches only with notification code 0 (menus, toolbar buttons).
    if (HIWORD(wParam) != 0) return false;
    const WORD id = LOWORD(wParam);
    // The ids form one block, and the distance from its start is the language index:
    // kCmdLanguageFirst + 2 selects index 2. ApplyTexts is passed as the callback that refreshes
    // this dialog.
    if (id >= kCmdLanguageFirst && id <= kCmdLanguageLast) {
        OnLanguageCommand(id - kCmdLanguageFirst, window, [this] { ApplyTexts(); });
        return true;
    }
    switch (id) {
    case kCmdZoomOut: ChangeZoom(-1); return true;
    case kCmdZoomIn: ChangeZoom(+1); return true;
    case kCmdExit: CloseApp(false); return true;
    case kCmdBringToFront: CTrayIcon::BringToFront(window); return true;
    case kCmdThemeMenu: ShowThemeMenu(*this); return true;
    default: return false;
    }
}

// The zoom layout is applied only in OnInitDialog, so a new level takes effect by restarting the
// program.
void CDlgBase::ChangeZoom(int step) {
    const int previous = zoomLevel;
    const int next = SteppedZoomLevel(previous, step);
    // An unchanged level, as at the end of the range, must not cost a restart.
    if (next == previous) return;
    // Stored before the launch: the new instance reads it as it starts.
    auto store = [this](int level) {
        zoomLevel = level;
        Settings::m_zoom.Set(level);
        CIniSettings::WriteInt(CIniSettings::kProduct, Settings::m_zoom.Key(), level);
    };
    store(next);
    // On success CloseApp has already destroyed the window, so nothing more is done with it here.
    if (RestartSelf()) return;
    // No new instance: this one goes on at the level it is laid out for.
    store(previous);
    UpdateCaptionBar();
}

bool CDlgBase::RestartSelf(const wchar_t* verb) {
    // The settings file of this run goes along, or a change made under "-ini:" would not stick.
    if (!Launch(ExePath(), Ws(RestartParameters(App().IniPath)), verb)) return false;
    // Closes only after the launch has succeeded. If it fails, for example because the elevation
    // prompt was refused, this instance keeps running.
    CloseApp(false);
    return true;
}

void CDlgBase::CloseApp(bool) {
    // The destroy messages are handled inside this call, so on return the resources are released
    // and the window field is null. The quit message goes to the calling thread's queue, so this
    // has to run on the GUI thread.
    if (window) DestroyWindow(window);
    Sleep(100);
    PostQuitMessage(0);
}

void CDlgBase::HideToTray() { CTrayIcon::HideToTray(window, true); }

void CDlgBase::OnWindowDestroyed() {}
void CDlgBase::ExtendProgramMenu(HMENU) {}
void CDlgBase::OnTimer(UINT_PTR) {}

bool CDlgBase::AutostartOn() const { return App().AutostartEnabled; }

// Records and shows the state; no autostart entry is written here. BM_SETCHECK sends no click
// notification, so setting the box does not trigger its command.
void CDlgBase::SetAutostartState(bool on) {
    App().AutostartEnabled = on;
    if (HWND check = GetDlgItem(window, kIdAutostartCheck))
        SendMessageW(check, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    UpdateCaptionBar();
}

// ---------------------------------------------------------------------------
// Initialisation

void SetAppWindowIcons(HWND window) {
    // LR_SHARED leaves the icons with the system, so they must not be passed to DestroyIcon.
    auto load = [](int cx, int cy) {
        return static_cast<HICON>(LoadImageW(Instance(), MAKEINTRESOURCEW(kAppIconResource), IMAGE_ICON, cx, cy,
                                             LR_DEFAULTCOLOR | LR_SHARED));
    };
    HICON big = load(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    HICON small = load(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
    // Setting the icons a window already has still makes the system redo its
    // caption and task-bar images (costly during start-up): skip it.
    for (const auto& [kind, icon] : {std::pair{ICON_BIG, big}, std::pair{ICON_SMALL, small}}) {
        if (reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, kind, 0)) != icon)
            SendMessageW(window, WM_SETICON, kind, reinterpret_cast<LPARAM>(icon));
    }
}

// The order of the steps matters. Toolbars and command bar come before the icon loader, whose
// thread reads the caption images and fills the command bar's icon table. ApplyTexts follows
// because it fills those bars and then lays them out.
LRESULT CDlgBase::OnInitDialog() {
    // 1. Zoom of the whole dialog from its template.
    Settings::m_zoom.Load();
    zoomLevel = Settings::m_zoom.Value();
    // Level 0 keeps the layout the system made from the template. Any other level lays the dialog
    // out again, which changes its size, hence the centring.
    if (zoomLevel != 0) {
        if (templateData)
            ApplyTemplateZoom(window, templateData, templateSize, ZoomPercent(zoomLevel));
        CenterOverOwner(window, nullptr);
    }
    // 2. Autostart state; the value follows this copy when it has moved.
    App().AutostartEnabled = AutostartRefresh(Ws(App().ProductName), false);
    if (HWND check = GetDlgItem(window, kIdAutostartCheck))
        SendMessageW(check, BM_SETCHECK, AutostartOn() ? BST_CHECKED : BST_UNCHECKED, 0);
    // 3. Language.
    SetLangIndex(CIniSettings::ReadInt(CIniSettings::kProgram, W(kKeyLanguage), LangIndex()));
    // 4.
    alwaysOnTop = false;
    CenterOverOwner(window, nullptr);
    // 5.
    SetAppWindowIcons(window);
    // 6.
    if (trayMode) {
        // The owner is also what ReleaseChildResources compares before it removes the icon.
        TrayIcon().SetOwner(window);
        TrayIcon().AddIcon(kAppIconResource, App().ProductName, true);
    }
    // 7-10.
    CreateToolbars();
    // 11. Only exactly "1" turns it on.
    wchar_t toop[CIniSettings::kMaxText] = {};
    // The buffer starts zeroed, so if nothing is read it compares as empty and the option stays
    // off.
    CIniSettings::ReadProgramString(W(kKeyTopmost), toop, CIniSettings::kMaxText);
    // Goes through the normal command route. DispatchCommand has no case of its own for this id,
    // so the shared handler or a derived dialog has to act on it.
    if (lstrcmpW(toop, L"1") == 0) SendMessageW(window, WM_COMMAND, kCmdAlwaysOnTop, 0);
    // 12. Command bar under the banner separator.
    cmdBar.top = DialogItemRect(window, kIdBannerSeparator).bottom;
    // A starting value; LayoutBars replaces it with the height for the current zoom.
    cmdBar.SetHeight(GetSystemMetrics(SM_CYSMICON));
    cmdBar.InitFonts();
    cmdBar.Create(window);
    // 13.
    iconLoader = std::make_unique<CIconLoader>(*this);
    iconLoader->Start();
    // 14-18.
    DrawHeaderBanner(window);
    // Once taken off the window, the template's menu is no longer destroyed along with it, so it
    // has to be destroyed here.
    if (HMENU old = GetMenu(window)) {
        SetMenu(window, nullptr);
        DestroyMenu(old);
    } else {
        SetMenu(window, nullptr);
    }
    UpdateCaptionBar();
    // Once: the texts depend on nothing the lines above change.
    ApplyTexts();
    // A second start runs without elevation; its activation must still get through.
    AllowActivationThroughUipi(window, App().ActivationMessage);
    // 19.
    if (CMsgLoop* loop = Module().GetMessageLoop()) {
        loop->AddMessageFilter(this);
        loop->AddIdleHandler(this);
        registered = true;
    }
    // 20. The maker's brand as a link; ApplyTexts sets its target.
    if (statusLink.Attach(GetDlgItem(window, kIdStatusLine))) {
        statusLink.SetText(u"Tallowmere");
        SetStatusLinkTarget(PlaceholderFont());
    }
    // 21.
    SetClassLongPtrW(window, GCL_STYLE, 0);
    // 22. The focus goes to the first control when the window is first
    // activated. Not here: focusing a control of a window that is still
    // hidden activates that window, a round of activation and repainting
    // messages before anything is on screen (and for nothing, when the
    // program starts in the notification area).
    return 0;
}

// ---------------------------------------------------------------------------
// Texts and layout

int CDlgBase::PlaceholderHeight() const {
    // The placeholder is part of the template and scales with it, so bars sized from it follow the
    // zoom. The height is 0 when the template has no such control.
    const RECT rc = DialogItemRect(window, kIdBarPlaceholder);
    return rc.bottom - rc.top;
}

HFONT CDlgBase::PlaceholderFont() const {
    HWND placeholder = GetDlgItem(window, kIdBarPlaceholder);
    // Falls back to the dialog's own font. The result can still be null, which means the system
    // font is in use.
    HFONT font = placeholder ? reinterpret_cast<HFONT>(SendMessageW(placeholder, WM_GETFONT, 0, 0)) : nullptr;
    if (!font) font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    return font;
}

void CDlgBase::SetStatusLinkTarget(HFONT font) {
    if (!statusLink.Handle()) return;
    if (font) statusLink.SetFont(font);
    std::u16string target;
    // Index 0 uses text 23 with "/Danke"; any other index, say 3, uses text 24 with "/Thanks".
    if (LangIndex() != 0) {
        target = AppInfoText(24);
        target += u"/Thanks";
    } else {
        target = AppInfoText(23);
        target += u"/Danke";
    }
    statusLink.SetTarget(target);
}

std::u16string CDlgBase::WindowTitle() const {
    TitleFacts facts;
    facts.admin = IsAdminHklm();
    facts.process64 = Is64BitProcess();
    // Asked only for a 32-bit process, since a 64-bit one never runs under WOW64.
    facts.wow64 = !facts.process64 && RunsUnderWow64();
    facts.portable = CIniSettings::IsPortable();
    return BuildWindowTitle(AppInfoText(19), facts);
}

// Rebuilds menu, buttons and title from scratch in the current language, so it can be called
// repeatedly.
void CDlgBase::ApplyTexts() {
    // 1.
    const int h = PlaceholderHeight();
    HFONT f = PlaceholderFont();
    // 2.
    HMENU menu = BuildMenu();
    // 3.
    cmdBar.ClearRightButtons();
    // The old buttons were cleared just before; without that, each language change would add
    // another set.
    cmdBar.EnsureRightBar();
    // The bar gets two pixels more than the placeholder: 20 gives 22.
    cmdBar.SetBarFont(f, h + 2);
    LOGFONTW lf{};
    if (f && GetObjectW(f, sizeof(lf), &lf)) cmdBar.SetMenuFont(f, lf);
    // 4.
    cmdBar.AttachMenu(menu);
    // 5.
    ApplyMenuBackground(menu);
    // 6.
    if (trayMode) cmdBar.AddRightButton(u"# " + EllipsizeLabel(LangText(9)), IDCANCEL);
    // In tray mode the button added before this one only hides the window, so leaving the program
    // needs its own button.
    cmdBar.AddRightButton(u"# " + EllipsizeLabel(LangText(7)), kCmdExit);
    cmdBar.AddRightButton(u"# ?", kCmdHelp);
    // 7.
    SetStatusLinkTarget(f);
    // 8.
    SetWindowTextW(window, W(WindowTitle().c_str()));
    // 9.
    if (statusBar) {
        // Font first, because the autosized buttons set next are measured with it.
        SendMessageW(statusBar, WM_SETFONT, reinterpret_cast<WPARAM>(f), TRUE);
        SetToolbarButtonText(statusBar, 1031, AppInfoText(LangIndex() != 0 ? 28 : 27));
        SetToolbarButtonText(statusBar, 32914, LangText(78));
    }
    // 10.
    if (captionBar) {
        SetToolbarButtonText(captionBar, kIdAutostartCheck, LangText(207));
        SendMessageW(captionBar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
        SendMessageW(captionBar, TB_SETBUTTONSIZE, 0, MAKELPARAM(h, h));
    }
    // 11.
    LayoutBars();
}

// Measures before it places: fonts and button sizes are set first, then the caption toolbar is
// sized from its buttons. The zoom percentage becomes a factor for the command bar, so level 2
// (150 percent) gives 1.5.
void CDlgBase::LayoutBars() {
    // 1.
    const int h = PlaceholderHeight();
    if (captionBar) {
        SendMessageW(captionBar, WM_SETFONT, reinterpret_cast<WPARAM>(PlaceholderFont()), TRUE);
        SendMessageW(captionBar, TB_SETBUTTONSIZE, 0, MAKELPARAM(h, h));
    }
    // 2.
    const double s = ZoomPercent(zoomLevel) * 0.01;
    // 3.
    int width = 0, height = 22;
    // These values stay in use when the toolbar has no buttons or the query fails.
    if (captionBar) {
        const int count = static_cast<int>(SendMessageW(captionBar, TB_BUTTONCOUNT, 0, 0));
        RECT last{};
        if (count > 0 && SendMessageW(captionBar, TB_GETITEMRECT, count - 1, reinterpret_cast<LPARAM>(&last))) {
            // The right edge of the last button is the width of the whole row: with five buttons,
            // index 4 ending at 150 makes the toolbar 150 wide.
            width = last.right;
            height = last.bottom - last.top;
        }
    }
    // 4.
    cmdBar.SetHeight(CommandBarHeight(s));
    // 5.
    if (captionBar) {
        SetWindowPos(captionBar, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Centred after resizing, since the position depends on the final size.
        CenterOverOwner(captionBar, GetDlgItem(window, kIdBarPlaceholder));
    }
    // 6.
    if (statusBar) {
        // The status toolbar covers exactly the area of the status line control.
        const RECT rc = DialogItemRect(window, kIdStatusLine);
        SetWindowPos(statusBar, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(statusBar, TB_SETBUTTONSIZE, 0, MAKELPARAM(h, h));
    }
}

// Only reflects state held elsewhere, so it has to be called after autostart or zoom changes.
// Without a caption toolbar it does nothing.
void CDlgBase::UpdateCaptionBar() {
    if (!captionBar) return;
    // Image 6 stands for autostart on, image 4 for off.
    SendMessageW(captionBar, TB_CHANGEBITMAP, kIdAutostartCheck, MAKELPARAM(AutostartOn() ? 6 : 4, 0));
    // At the lowest or highest level the matching button is greyed.
    SendMessageW(captionBar, TB_ENABLEBUTTON, kCmdZoomOut, MAKELPARAM(zoomLevel > kMinZoomLevel, 0));
    SendMessageW(captionBar, TB_ENABLEBUTTON, kCmdZoomIn, MAKELPARAM(zoomLevel < kMaxZoomLevel, 0));
}

// ---------------------------------------------------------------------------
// Tooltips

void CDlgBase::OnTooltipText(NMTTDISPINFOW* info) {
    // Starts with an empty text in the record's own buffer, so each early return leaves a valid
    // answer that shows no tooltip.
    info->szText[0] = 0;
    info->lpszText = info->szText;
    HMENU menu = cmdBar.Menu();
    MenuTextLookup lookup;
    if (menu) {
        lookup = [menu](unsigned id) -> std::optional<std::u16string> {
            // One more than the longest text, for the terminating zero that GetMenuStringW writes.
            wchar_t text[kTooltipMaxChars + 1] = {};
            const int n = GetMenuStringW(menu, id, text, static_cast<int>(std::size(text)), MF_BYCOMMAND);
            // Covers both a missing id and an item without text, such as a separator.
            if (n <= 0) return std::nullopt;
            return Us(std::wstring_view(text, static_cast<size_t>(n)));
        };
    }
    // With this flag idFrom is a window handle and not a command id, so TooltipText has to be told
    // which it gets.
    const bool byWindow = (info->uFlags & TTF_IDISHWND) != 0;
    const std::u16string text = TooltipText(static_cast<unsigned>(info->hdr.idFrom), byWindow, lookup, LangText);
    if (text.empty()) return;
    // The record's own field holds 79 characters; an 80-character answer goes
    // through our buffer instead of running past it.
    tooltipBuffer = Ws(text);
    // The tooltip control reads the pointer after this method has returned, so the text sits in a
    // member, not in a local. It stays valid until the next request replaces it.
    info->lpszText = tooltipBuffer.data();
}
