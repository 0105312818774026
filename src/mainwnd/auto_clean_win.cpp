#include "mainwnd/auto_clean_win.h"

#include <ctime>

#include "app/app_state.h"
#include "engine/repeat_schedule_win.h"
#include "engine/run_log_win.h"
#include "eventlog/event_log_win.h"
#include "framework/wstr_win.h"
#include "lang/lang_archive.h"
#include "mainwnd/tray_icon_win.h"
#include "reclaim/auto_clean_texts.h"
#include "reclaim/clean_report_text.h"
#include "reclaim/tray_figure.h"
#include "settings/ini_settings_win.h"

namespace {

constexpr const wchar_t* kSection = L"Triggers";
constexpr const wchar_t* kKeyThreshold = L"Threshold";
constexpr const wchar_t* kKeyCoolDown = L"CoolDownMinutes";
constexpr const wchar_t* kKeyTrayFigure = L"TrayFigure";
constexpr const wchar_t* kKeyHotkeyOn = L"Hotkey";
constexpr const wchar_t* kKeyHotkeyKeys = L"HotkeyKeys";
constexpr const wchar_t* kKeyNotify = L"Notify";
constexpr const wchar_t* kKeyPauseList = L"PauseWhileRunning";
// The combination last found taken by another program: told once, not at every start.
constexpr const wchar_t* kKeyHotkeyTakenTold = L"HotkeyTakenTold";

constexpr size_t kShellTipCapacity = 128;  // NOTIFYICONDATAW::szTip
// The tooltip alone goes to the shell when the mouse comes over the icon
// (and with every new icon), not at every sample: each update is a call into
// another process, and the free memory of a busy system changes at nearly
// every sample. Over the icon, at most once a second.
// The icon size is asked again this often, and at once after a display or DPI change.
constexpr int64_t kIconSizePeriodSeconds = 30;

int64_t SteadySeconds() { return static_cast<int64_t>(GetTickCount64() / 1000); }

std::u16string ReadText(const wchar_t* key) {
    wchar_t buffer[CIniSettings::kMaxText] = {};
    CIniSettings::ReadString(kSection, key, buffer, CIniSettings::kMaxText);
    return std::u16string(U(buffer));
}

UINT CheckFlag(bool on) { return on ? MF_CHECKED : MF_UNCHECKED; }

}  // namespace

AutoCleanOptions LoadAutoCleanOptions() {
    AutoCleanOptions o;
    o.threshold = ThresholdFromStored(CIniSettings::ReadInt(kSection, kKeyThreshold, kThresholdOff));
    o.coolDownSeconds = CoolDownSecondsFromMinutes(CIniSettings::ReadInt(kSection, kKeyCoolDown,
                                                                         kDefaultCoolDownSeconds / 60));
    o.trayFigure = CIniSettings::ReadInt(kSection, kKeyTrayFigure, 0) != 0;
    o.hotkeyOn = CIniSettings::ReadInt(kSection, kKeyHotkeyOn, 0) != 0;
    o.notify = CIniSettings::ReadInt(kSection, kKeyNotify, 1) != 0;
    o.hotkeyText = ReadText(kKeyHotkeyKeys);
    if (!o.hotkeyText.empty()) {
        const HotkeyParse p = ParseHotkey(o.hotkeyText);
        o.hotkeyTextValid = p.error == HotkeyError::None;
        if (o.hotkeyTextValid) o.hotkey = p.key;
    }
    o.pauseList = ParsePauseList(ReadText(kKeyPauseList));
    return o;
}

void CAutoClean::Init(HWND dialog, HWND log, StartClean start) {
    dialog_ = dialog;
    log_ = log;
    start_ = std::move(start);
    if (!clock_) clock_ = &SteadySeconds;
    options_ = LoadAutoCleanOptions();
    trigger_.SetBaseCoolDown(options_.coolDownSeconds);
    trigger_.SetThreshold(options_.threshold);
    // Said once per start, and only when the hotkey is in use.
    if (options_.hotkeyOn && !options_.hotkeyTextValid)
        Log(HotkeyInvalidLine(LangText, options_.hotkeyText, HotkeyText(options_.hotkey)));
    if (options_.hotkeyOn) RegisterHotkey(true);
}

void CAutoClean::Log(const std::u16string& line) {
    if (!log_ || line.empty()) return;
    // Until the first sample the window is still being built, and its
    // texts would overwrite the log: held until then.
    if (!sampled_) {
        held_.push_back(line);
        return;
    }
    if (GetWindowTextLengthW(log_) > 0) LogNewLine(log_);
    LogAppend(log_, line);
}

void CAutoClean::RegisterHotkey(bool tellTaken) {
    const std::u16string keys = HotkeyText(options_.hotkey);
    const DWORD error = hotkey_.Register(dialog_, options_.hotkey);
    const std::u16string told = ReadText(kKeyHotkeyTakenTold);
    if (error == 0) {
        // Free again: a later loss is news. No write at an ordinary start.
        if (!told.empty()) CIniSettings::WriteString(kSection, kKeyHotkeyTakenTold, nullptr);
        return;
    }
    // Another program holds it: told when it is new, not at every start.
    if (tellTaken && told != keys) {
        Log(HotkeyTakenLine(LangText, keys));
        CIniSettings::WriteString(kSection, kKeyHotkeyTakenTold, W(keys.c_str()));
    }
}

BusyReason CAutoClean::Busy() { return QueryBusy(*probe_, options_.pauseList); }

void CAutoClean::OnSample(bool valid, int loadPercent, uint64_t availBytes) {
    if (!sampled_) {
        sampled_ = true;
        for (const std::u16string& line : held_) Log(line);
        held_.clear();
    }
    ShowFigure(valid, loadPercent, availBytes);
    if (!valid) return;
    const int64_t now = clock_();
    // While a triggered clean waits, the trigger is not asked again: one clean owed, not many.
    if (!cleanWork_.Pending() && trigger_.OnSample(now, loadPercent)) {
        Log(TriggerLine(LangText, loadPercent, trigger_.Threshold()));
        if (trigger_.CurrentCoolDown() > trigger_.BaseCoolDown())
            Log(BackOffLine(LangText, trigger_.CurrentCoolDown()));
        cleanWork_.Request(now);
    }
    RunPostponedClean(now);
}

void CAutoClean::RunPostponedClean(int64_t now) {
    if (!cleanWork_.WantsBusyCheck(now)) return;
    const CPostponedWork::Step step = cleanWork_.OnBusyState(now, Busy());
    if (step.startedWaiting) Log(PostponedLine(LangText, AutoWork::Clean, step.reason));
    if (!step.run) return;
    if (step.waited) Log(PostponedRunsLine(LangText, step.waitedSeconds, step.reason));
    trigger_.StartedAt(now);
    if (!start_ || !start_(CleanOrigin::Automatic)) {
        // Another clean or pass is running: that one frees the memory; this
        // one is owed again at the next allowed time, not in a loop.
        cleanWork_.Drop();
    }
}

void CAutoClean::OnRepeatTimer(const std::function<bool()>& startOrCancelPass) {
    const int64_t now = clock_();
    // The schedule's due time is taken as before; the pass itself waits here.
    ::OnRepeatTimer([&] {
        passWork_.Request(now);
        return true;
    });
    if (!passWork_.WantsBusyCheck(now)) return;
    const CPostponedWork::Step step = passWork_.OnBusyState(now, Busy());
    if (step.startedWaiting) Log(PostponedLine(LangText, AutoWork::Pass, step.reason));
    if (!step.run) return;
    if (step.waited) Log(PostponedRunsLine(LangText, step.waitedSeconds, step.reason));
    // The last pass's thread still winding down: the next tick tries again.
    if (startOrCancelPass && !startOrCancelPass()) passWork_.Retry(now);
}

void CAutoClean::ShowFigure(bool valid, int loadPercent, uint64_t availBytes) {
    if (!options_.trayFigure || !valid) return;
    const int64_t now = clock_();
    const int shown = shownLoad_.Update(now, loadPercent);
    const TrayFigure figure{shown, LevelOf(shown, options_.threshold)};
    if (iconSize_ <= 0 || now - iconSizeAt_ >= kIconSizePeriodSeconds) {
        iconSize_ = TrayIconSize(dialog_);
        iconSizeAt_ = now;
    }
    const bool iconChanged = figureIcon_.Update(figure, iconSize_);
    tipLoad_ = shown;
    tipAvailBytes_ = availBytes;
    if (!iconChanged && figureShown_) return;
    figureShown_ = true;
    tooltip_ = TipText();
    tipSentAt_ = now;
    TrayIcon().SetIconOverride(figureIcon_.Icon(), tooltip_);
}

std::u16string CAutoClean::TipText() const {
    return TrayTooltip(TextOf(LangText, kTextTrayTooltip), tipLoad_, tipAvailBytes_,
                       TextOf(LangText, kTextDecimalSeparator), kShellTipCapacity);
}

void CAutoClean::OnTrayMouseMove() {
    if (!options_.trayFigure || !figureShown_) return;
    const int64_t now = clock_();
    if (now == tipSentAt_) return;
    std::u16string tip = TipText();
    if (tip == tooltip_) return;
    tooltip_ = std::move(tip);
    tipSentAt_ = now;
    TrayIcon().SetTooltip(tooltip_);
}

bool CAutoClean::OnCommand(WPARAM wParam) {
    if (HIWORD(wParam) != 0) return false;
    const unsigned id = LOWORD(wParam);
    if (id < kCmdTriggerFirst || id > kCmdAutoCleanLast) return false;
    if (id <= kCmdTriggerFirst + kThresholdChoices.size()) {
        const int threshold = id == kCmdTriggerFirst ? kThresholdOff : kThresholdChoices[id - kCmdTriggerFirst - 1];
        options_.threshold = threshold;
        trigger_.SetThreshold(threshold);
        if (threshold == kThresholdOff) cleanWork_.Drop();
        CIniSettings::WriteInt(kSection, kKeyThreshold, threshold);
        figureIcon_.Reset();  // the levels follow the threshold
        figureShown_ = false;
    } else if (id == kCmdTrayFigure) {
        options_.trayFigure = !options_.trayFigure;
        CIniSettings::WriteInt(kSection, kKeyTrayFigure, options_.trayFigure ? 1 : 0);
        if (!options_.trayFigure) {
            figureIcon_.Reset();
            figureShown_ = false;
            tooltip_.clear();
            TrayIcon().SetIconOverride(nullptr, App().ProductName);
        }
    } else if (id == kCmdHotkey) {
        options_.hotkeyOn = !options_.hotkeyOn;
        CIniSettings::WriteInt(kSection, kKeyHotkeyOn, options_.hotkeyOn ? 1 : 0);
        if (options_.hotkeyOn) {
            if (!options_.hotkeyTextValid)
                Log(HotkeyInvalidLine(LangText, options_.hotkeyText, HotkeyText(options_.hotkey)));
            RegisterHotkey(true);
        } else {
            hotkey_.Unregister();
        }
    } else if (id == kCmdNotify) {
        options_.notify = !options_.notify;
        CIniSettings::WriteInt(kSection, kKeyNotify, options_.notify ? 1 : 0);
    } else {
        return false;
    }
    if (dialog_) UpdateChecks(GetMenu(dialog_));
    return true;
}

void CAutoClean::OnHotkey() {
    // The user asked: no postponement, and nothing queued when a clean or a
    // pass already runs, so the line is only written for a clean that starts.
    if (start_ && start_(CleanOrigin::Hotkey)) Log(HotkeyCleanLine(LangText, HotkeyText(options_.hotkey)));
}

void CAutoClean::OnCleanFinished(const CleanReport& report, CleanOrigin origin) {
    if (origin == CleanOrigin::User) return;
    // Cleans the user did not start from the window go to the Application log.
    std::u16string text;
    for (const std::u16string& line : CleanReportLines(report, LangText)) text += line + u"\r\n";
    LogCleanEvent(origin == CleanOrigin::Hotkey ? CleanTrigger::Hotkey : CleanTrigger::Automatic, report, text);
    if (!options_.notify) return;
    TrayIcon().ShowBalloon(TextOf(LangText, kTextBalloonTitle), BalloonText(LangText, report));
}

void CAutoClean::AppendMenuItems(HMENU menu, bool borrow) const {
    if (!menu) return;
    HMENU sub = nullptr;
    if (borrow) {
        if (!thresholdPopup_ || !IsMenu(thresholdPopup_)) return;
        sub = thresholdPopup_;
    } else {
        sub = CreatePopupMenu();
        if (!sub) return;
        AppendMenuW(sub, MF_STRING, kCmdTriggerFirst, W(TextOf(LangText, kTextTriggerOff).c_str()));
        for (size_t i = 0; i < kThresholdChoices.size(); ++i)
            AppendMenuW(sub, MF_STRING, kCmdTriggerFirst + 1 + i, W(Percent(kThresholdChoices[i]).c_str()));
        thresholdPopup_ = sub;
    }
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(sub),
                W(TextOf(LangText, kTextCleanWhenLoadReaches).c_str()));
    // Checked as they are appended: the tray menu also holds the Program
    // popup with the same ids, where a lookup by command would land first.
    AppendMenuW(menu, MF_STRING | CheckFlag(options_.trayFigure), kCmdTrayFigure,
                W(TextOf(LangText, kTextTrayFigure).c_str()));
    const std::u16string hotkey = FillPlaceholders(TextOf(LangText, kTextHotkeyItem), HotkeyText(options_.hotkey));
    AppendMenuW(menu, MF_STRING | CheckFlag(options_.hotkeyOn), kCmdHotkey, W(hotkey.c_str()));
    AppendMenuW(menu, MF_STRING | CheckFlag(options_.notify), kCmdNotify, W(TextOf(LangText, kTextNotifyItem).c_str()));
    UpdateChecks(sub);
}

void CAutoClean::UpdateChecks(HMENU menu) const {
    if (!menu) return;
    // Off is item 0; a threshold written into the INI by hand checks none.
    int index = options_.threshold == kThresholdOff ? 0 : -1;
    for (size_t i = 0; i < kThresholdChoices.size(); ++i)
        if (kThresholdChoices[i] == options_.threshold) index = static_cast<int>(i) + 1;
    // MF_BYCOMMAND searches the submenus, so the bar menu and the tray menu both work.
    for (int i = 0; i <= static_cast<int>(kThresholdChoices.size()); ++i)
        CheckMenuItem(menu, kCmdTriggerFirst + i, MF_BYCOMMAND | CheckFlag(i == index));
    CheckMenuItem(menu, kCmdTrayFigure, MF_BYCOMMAND | CheckFlag(options_.trayFigure));
    CheckMenuItem(menu, kCmdHotkey, MF_BYCOMMAND | CheckFlag(options_.hotkeyOn));
    CheckMenuItem(menu, kCmdNotify, MF_BYCOMMAND | CheckFlag(options_.notify));
}

void CAutoClean::OnDisplayChange() { iconSize_ = 0; }

void CAutoClean::Shutdown() {
    hotkey_.Unregister();
    figureIcon_.Reset();
}
