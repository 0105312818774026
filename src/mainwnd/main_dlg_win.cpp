/*
 * Runs the main window: routes its messages, builds its pages and menus, and keeps a pass and a
 * clean from being started over each other. RouteMessage offers each message to cleanCommand, then
 * handles its own cases, and leaves the rest to CDlgBase. InitMainWindow does the set-up on
 * WM_INITDIALOG, in numbered steps that partly depend on their order. After that a timer drives
 * OnTimer, which refreshes the figures and feeds autoClean. Passes go through StartOrCancelPass
 * and cleans through StartClean, and each looks at the state of the other side.
 */
#include "mainwnd/main_dlg_win.h"

#include <commctrl.h>

#include <string>

#include "engine/mem_status_win.h"
#include "engine/repeat_schedule_win.h"
#include "framework/wstr_win.h"
#include "lang/lang_archive.h"
#include "mainwnd/logon_task_menu.h"
#include "mainwnd/main_menu_model.h"
#include "mainwnd/main_page.h"
#include "mainwnd/main_texts.h"
#include "mainwnd/tray_icon_win.h"
#include "mainwnd/shared_commands_win.h"
#include "settings/admin_test_win.h"
#include "settings/ini_settings_win.h"
#include "settings/logon_task_setting_win.h"
#include "settings/setting_keys.h"
#include "settings/setting_win.h"

namespace {

constexpr int kCaptionImageTopmostOff = 2;
constexpr int kCaptionImageTopmostOn = 3;
constexpr double kBoldFontFactor = 1.05;

// Declared ahead because MakePopup and AppendEntries call each other, once per nested popup.
void AppendEntries(HMENU menu, const std::vector<MenuEntry>& entries);

HMENU MakePopup(const MenuEntry& popup) {
    HMENU menu = CreatePopupMenu();
    AppendEntries(menu, popup.children);
    return menu;
}

void AppendEntries(HMENU menu, const std::vector<MenuEntry>& entries) {
    for (const MenuEntry& e : entries) {
        switch (e.kind) {
        case MenuEntry::Kind::Separator: AppendMenuW(menu, MF_SEPARATOR, 0, nullptr); break;
        case MenuEntry::Kind::Command: AppendMenuW(menu, MF_STRING, e.id, W(e.text.c_str())); break;
        case MenuEntry::Kind::Popup:
            // The popup belongs to menu once attached and is destroyed with it, so its handle is
            // not kept.
            AppendMenuW(menu, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(MakePopup(e)), W(e.text.c_str()));
            break;
        }
    }
}

Rect ItemRectOf(HWND dialog, int id) {
    const RECT r = DialogItemRect(dialog, id);
    return Rect{r.left, r.top, r.right, r.bottom};
}

void ShowItem(HWND dialog, int id, bool show) { ShowWindow(GetDlgItem(dialog, id), show ? SW_SHOW : SW_HIDE); }

void SetItemText(HWND dialog, int id, const std::u16string& text) { SetDlgItemTextW(dialog, id, W(text.c_str())); }

void SetTabCaption(HWND tabs, int index) {
    std::u16string text = TabCaption(index, LangText);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    // The struct wants a writable pointer, but setting an item only reads the text. SendMessageW
    // returns after the control has taken it, so the local string lives long enough.
    item.pszText = const_cast<wchar_t*>(W(text.c_str()));
    SendMessageW(tabs, TCM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

}  // namespace

// passView has no window yet; InitMainWindow supplies it.
CMainDlg::CMainDlg() : Worker(passView) {}

// The worker goes first (members in reverse order), then the base.
CMainDlg::~CMainDlg() = default;

RunState CMainDlg::CurrentRunState() const {
    return RunStateOf(Worker.IsRunning(), Worker.IsPaused(), Worker.CancelRequested());
}

bool CMainDlg::RouteMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (cleanCommand.Route(window, msg, wParam, lParam, Worker.IsRunning(), result)) return true;
    switch (msg) {
    case WM_COMMAND:
        // The whole wParam is compared, so the high word has to be 0, as it is for BN_CLICKED;
        // other notifications of the button pass on.
        if (wParam == static_cast<WPARAM>(kIdStart)) {
            StartOrCancelPass();
            result = 0;
            return true;
        }
        // The sampler's note after each processor object: nothing to do (the
        // next refresh reads the load), and its lParam is no window to reflect to.
        if (wParam == static_cast<WPARAM>(CCpuLoadSampler::kNotifyCommand)) {
            result = 0;
            return true;
        }
        if (autoClean.OnCommand(wParam)) {
            autoClean.UpdateChecks(cmdBar.Menu());
            result = 0;
            return true;
        }
        break;
    case WM_HOTKEY:
        if (wParam == static_cast<WPARAM>(CGlobalHotkey::kId)) {
            autoClean.OnHotkey();
            result = 0;
            return true;
        }
        break;
    // This case and the later ones that end in break only pass on the news; the message still goes
    // on to CDlgBase.
    case WM_DESTROY: autoClean.Shutdown(); break;
    case CTrayIcon::kCallbackMessage:
        if (LOWORD(lParam) == WM_MOUSEMOVE) autoClean.OnTrayMouseMove();
        break;
    case WM_DISPLAYCHANGE:
    case WM_SETTINGCHANGE:
    case WM_DPICHANGED: autoClean.OnDisplayChange(); break;
    case WM_SHOWWINDOW:
        // Hidden, the figures were left alone; shown again, they are current at once.
        if (wParam) memoryInfo.ShowFigures(window);
        break;
    case WM_SIZE:
        // Minimized, too, the figures were left alone. (A size change of the
        // hidden window while it is being built is not a restore.)
        if (wParam == SIZE_RESTORED && IsWindowVisible(window)) memoryInfo.ShowFigures(window);
        break;
    // InitMainWindow calls OnInitDialog itself, so the message is not passed on.
    case WM_INITDIALOG: result = InitMainWindow(); return true;
    case WM_TIMER:
        // A timer message that gets this far ends here; OnTimer ignores ids other than kMainTimer.
        OnTimer(wParam);
        result = 0;
        return true;
    default: break;
    }
    // A WM_COMMAND that left the switch by break arrives here. CBN_SELENDOK comes only for an
    // accepted choice, not while the list is browsed.
    if (msg == WM_COMMAND && LOWORD(wParam) == kIdRepeatCombo && HIWORD(wParam) == CBN_SELENDOK) {
        OnRepeatComboChanged(RepeatCombo);
        result = 0;
        return true;
    }
    if (msg == WM_COMMAND && LOWORD(wParam) == kIdPause) {
        TogglePause();
        result = 0;
        return true;
    }
    if (msg == WM_NOTIFY) {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (hdr && hdr->idFrom == static_cast<UINT_PTR>(kIdTabs) && hdr->code == static_cast<UINT>(TCN_SELCHANGE)) {
            // The tab index serves as the page number, as InitMainWindow inserts the tabs at 0 and
            // 1.
            ShowPage(static_cast<int>(SendMessageW(TabCtrl, TCM_GETCURSEL, 0, 0)));
            result = 0;
            return true;
        }
    }
    return CDlgBase::RouteMessage(msg, wParam, lParam, result);
}

LRESULT CMainDlg::InitMainWindow() {
    passView.SetWindow(window);
    passView.SetMemoryGraph(&memoryInfo.MemGraph());
    // 1. The two pages; ApplyTexts gives them their captions.
    TabCtrl = GetDlgItem(window, kIdTabs);
    // SetTabCaption only changes existing items, so the tabs are inserted before their captions
    // are set.
    for (int i = 0; i < 2; ++i) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t*>(L"");
        SendMessageW(TabCtrl, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    // Before the menus are built: they show its options.
    autoClean.Init(window, GetDlgItem(window, kIdLog), [this](CleanOrigin origin) { return StartClean(origin); });
    // Both callbacks capture this, which holds because CreateMainDialog never deletes the dialog.
    // The observer hands a finished clean's report to autoClean.
    SetCleanObserver([this](const CleanReport& report, CleanOrigin origin) { autoClean.OnCleanFinished(report, origin); });
    // 2.
    const LRESULT result = OnInitDialog();
    // 3.
    Settings::m_test_lops.Load();
    // 4.
    ShowPage(0);
    // 5.
    HWND status = GetDlgItem(window, kIdPassStatus);
    // The new font is scaled from the one the status line has now. boldFont has to keep the handle
    // while the controls use it, since WM_SETFONT does not hand over ownership.
    boldFont.Reset(ScaledBoldFont(reinterpret_cast<HFONT>(SendMessageW(status, WM_GETFONT, 0, 0)), kBoldFontFactor,
                                  false));
    if (boldFont) {
        SendMessageW(status, WM_SETFONT, reinterpret_cast<WPARAM>(boldFont.Get()), TRUE);
        SendDlgItemMessageW(window, kIdLog, WM_SETFONT, reinterpret_cast<WPARAM>(boldFont.Get()), TRUE);
    }
    // 6.
    SendDlgItemMessageW(window, kIdProgress, PBM_SETRANGE, 0, MAKELPARAM(0, 1000));
    // On the range 0 to 1000 this shows a full bar until something moves it.
    SendDlgItemMessageW(window, kIdProgress, PBM_SETPOS, 1000, 0);
    // 7. After the base's removals the first button is To-Tray.
    if (captionBar) SendMessageW(captionBar, TB_DELETEBUTTON, 0, 0);
    // 8.
    LayoutBars();
    // 9.
    ResolvePerformanceInfo();
    // 10.
    RefreshMemoryView();
    // 11.
    SetTimer(window, kMainTimer, kMainTimerPeriodMs, nullptr);
    // 12. The framework's one icon loader (shared, so nothing to free).
    SetAppWindowIcons(window);
    // 13-17.
    memoryInfo.Create(window);
    return result;
}

void CMainDlg::ShowPage(int index) {
    // 1.
    const PageControls shown = ControlsOfPage(index);
    ShowItem(window, kIdStart, shown.start);
    ShowItem(window, kIdRepeatCombo, shown.repeat);
    ShowItem(window, kIdProgress, shown.progress);
    ShowItem(window, kIdModules, shown.modules);
    // 2.
    HWND modules = GetDlgItem(window, kIdModules);
    // Hidden controls keep their rectangles, so the box can be worked out from them on either
    // page.
    const Rect box = ModulesBoxRect(ItemRectOf(window, kIdProgress), ItemRectOf(window, kIdRepeatCombo));
    // A null second argument without SWP_NOZORDER also puts the list at the top of the z-order.
    SetWindowPos(modules, nullptr, box.left, box.top, box.Width(), box.Height(), 0);
    // 3.
    memoryInfo.OnPageShown(window, index);
}

void CMainDlg::RefreshMemoryView() { memoryInfo.Refresh(window); }

// Adds nothing: BuildMenu appends the Program items itself.
void CMainDlg::ExtendProgramMenu(HMENU) {}

HMENU CMainDlg::BuildMenu() {
    // 1.
    HMENU menu = CDlgBase::BuildMenu();
    if (!menu) return menu;
    // 2.
    if (HMENU program = GetSubMenu(menu, 0)) {
        AppendEntries(program, ProgramMenuTail(IsAdminHklm(), LangText));
        cleanCommand.Load();
        cleanCommand.AppendToProgramMenu(program);
        autoClean.AppendMenuItems(program);
        // The logon task's entries go in last, and the check mark after them, because
        // CheckMenuItem needs the item to exist.
        AppendEntries(program, LogonTaskMenuEntries(IsAdminHklm(), LangText));
        if (IsAdminHklm() && LogonTaskChosen()) CheckMenuItem(program, kCmdLogonTask, MF_BYCOMMAND | MF_CHECKED);
    }
    // 3.
    const MenuEntry system = SystemMenu(LangText);
    InsertMenuW(menu, kSystemMenuPosition, MF_BYPOSITION | MF_STRING | MF_POPUP,
                reinterpret_cast<UINT_PTR>(MakePopup(system)), W(system.text.c_str()));
    // 4.
    return menu;
}

void CMainDlg::ExtendTrayMenu(HMENU tray, HMENU program) {
    cleanCommand.AppendToTrayMenu(tray, program);
    autoClean.AppendMenuItems(tray, true);
}

void CMainDlg::ApplyTexts() {
    // 1.
    CDlgBase::ApplyTexts();
    // 2.
    SetTabCaption(TabCtrl, 0);
    SetTabCaption(TabCtrl, 1);
    // 3. A language change during a run keeps the run's own captions.
    const RunState state = CurrentRunState();
    // The look follows the current state, so a paused run gets the captions of a paused run again
    // in the new language.
    const RunStateLook look = LookOf(state);
    SetItemText(window, kIdStart, LangText(look.startText));
    if (state != RunState::Idle) SetItemText(window, kIdPause, LangText(look.pauseText));
    // 4.
    for (const ControlCaption& c : MemoryViewCaptions(LangText)) SetItemText(window, c.id, c.text);
    memoryInfo.RefreshCaptions();
    // 5.
    RepeatCombo = GetDlgItem(window, kIdRepeatCombo);
    // RepeatCombo is also what RouteMessage passes to OnRepeatComboChanged, so it has to be set
    // before a choice can arrive.
    FillRepeatCombo(RepeatCombo);
    // 6. Not while a run writes its report there.
    if (state == RunState::Idle) SetItemText(window, kIdLog, LangText(kTextReady));
}

void CMainDlg::OnTimer(UINT_PTR id) {
    if (id != kMainTimer) return;
    RefreshMemoryView();
    // Read after the refresh, so autoClean gets the load as this tick left it.
    const CMemoryInfo::Load load = memoryInfo.LatestLoad();
    autoClean.OnSample(load.valid, load.percent, load.availBytes);
    // Repeated passes use the same StartOrCancelPass as the button, so the guard against a running
    // clean covers them too.
    autoClean.OnRepeatTimer([this] { return StartOrCancelPass(); });
}

// The counterpart of the test in StartOrCancelPass: the clean command learns here whether a pass
// is running.
bool CMainDlg::StartClean(CleanOrigin origin) { return cleanCommand.Start(window, origin, Worker.IsRunning()); }

void CMainDlg::ToggleAlwaysOnTop() {
    // 1.
    alwaysOnTop = !alwaysOnTop;
    // 2.
    if (captionBar) {
        TBBUTTONINFOW info{};
        info.cbSize = sizeof(info);
        // The mask limits the change to the image; kCmdAlwaysOnTop below names the button by
        // command id, not by index.
        info.dwMask = TBIF_IMAGE;
        info.iImage = alwaysOnTop ? kCaptionImageTopmostOn : kCaptionImageTopmostOff;
        SendMessageW(captionBar, TB_SETBUTTONINFOW, kCmdAlwaysOnTop, reinterpret_cast<LPARAM>(&info));
    }
    // 3.
    SetWindowPos(window, alwaysOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // 4.
    CIniSettings::WriteProgramString(W(kKeyTopmost), alwaysOnTop ? L"1" : L"0");
}

bool CMainDlg::StartOrCancelPass() {
    // A pass cannot start while a clean runs (a running pass can still be cancelled).
    if (cleanCommand.Busy() && !Worker.IsRunning()) return false;
    return Worker.StartOrCancelPass();
}

void CMainDlg::TogglePause() { Worker.TogglePause(); }

HWND CreateMainDialog() {
    // Never deleted: a pass or a working-set run still running when the
    // program ends goes down with the process instead of being waited for.
    static CMainDlg* const dlg = new CMainDlg;
    // The handler is installed before Create, so commands sent while the window is being built
    // already find it.
    SetSharedCommandHandler(&HandleSharedCommand);
    return dlg->Create(kMainDialogTemplate);
}
