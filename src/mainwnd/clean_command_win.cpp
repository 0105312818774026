/*
 * Runs a memory clean from the main window. Commands arrive through Route, Start hands the work to
 * the worker, and the worker's message brings the report to OnDone, which writes it to the log
 * edit and arms a timer for the rebound line. m_busy is set from a successful Start until OnDone
 * and blocks a second clean. The INI is read again before a start or a toggle, so the areas and
 * options held here are only a copy of the file.
 */
#include "mainwnd/clean_command_win.h"

#include <memory>
#include <string>

#include "engine/run_log_win.h"
#include "framework/wstr_win.h"
#include "lang/lang_archive.h"
#include "mainwnd/clean_menu_model.h"
#include "mainwnd/main_texts.h"
#include "reclaim/clean_rebound.h"
#include "reclaim/clean_report_text.h"
#include "reclaim/clean_system_win.h"
#include "settings/ini_settings_win.h"

namespace {

constexpr UINT kCmdOpenSettingsFolder = 33208;

// A local static is built on first use, so an observer can be set at any point of start-up. There
// is one slot: setting another observer replaces the earlier one.
CleanObserver& Observer() {
    static CleanObserver observer;
    return observer;
}

std::optional<std::u16string> ReadCleanValue(const char16_t* key) {
    // A default no INI line can hold tells an absent key from an empty one.
    wchar_t buffer[CIniSettings::kMaxText] = L"\x01";
    CIniSettings::ReadString(W(kIniSectionClean), W(key), buffer, CIniSettings::kMaxText);
    // Both characters are checked, so a stored value that merely begins with \x01 still counts as
    // present.
    if (buffer[0] == L'\x01' && buffer[1] == 0) return std::nullopt;
    return Us(buffer);
}

// The view points into the caller's string. In Load that string is a temporary which lives until
// the end of the full expression, long enough for the parse call but not for keeping the view.
std::optional<std::u16string_view> View(const std::optional<std::u16string>& s) {
    if (!s) return std::nullopt;
    return std::u16string_view(*s);
}

char16_t ThousandsSeparator() {
    wchar_t sep[8] = {};
    // The returned count includes the terminating null, so 1 means an empty separator. That case
    // and a failed call (0) both fall back to the comma.
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, sep, 8) > 1 && sep[0] != 0)
        return static_cast<char16_t>(sep[0]);
    return u',';
}

void AppendLines(HWND window, const std::vector<std::u16string>& lines) {
    CEditLogSink sink(GetDlgItem(window, kIdLog));
    std::u16string text;
    for (const std::u16string& line : lines) {
        text += line;
        text += u"\r\n";
    }
    LogAppend(&sink, text);
}

// The idle placeholder goes; a report already there keeps its lines.
void StartLogSection(HWND window) {
    HWND edit = GetDlgItem(window, kIdLog);
    const int length = GetWindowTextLengthW(edit);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    // GetWindowTextLengthW may report more than the real length, so the string is cut to the count
    // actually copied; otherwise trailing nulls would spoil the comparison and the check of the
    // last character.
    text.resize(static_cast<size_t>(GetWindowTextW(edit, text.data(), length + 1)));
    if (Us(text) == std::u16string(LangText(kTextReady))) {
        SetWindowTextW(edit, L"");
    } else if (!text.empty() && text.back() != L'\n') {
        CEditLogSink sink(edit);
        LogAppend(&sink, u"\r\n");
    }
}

void AppendEntry(HMENU menu, const MenuEntry& e);

HMENU MakePopup(const MenuEntry& popup) {
    HMENU menu = CreatePopupMenu();
    for (const MenuEntry& child : popup.children) AppendEntry(menu, child);
    return menu;
}

void AppendEntry(HMENU menu, const MenuEntry& e) {
    switch (e.kind) {
    case MenuEntry::Kind::Separator: AppendMenuW(menu, MF_SEPARATOR, 0, nullptr); break;
    case MenuEntry::Kind::Command:
        AppendMenuW(menu, MF_STRING | (e.checked ? MF_CHECKED : MF_UNCHECKED), e.id, W(e.text.c_str()));
        break;
    case MenuEntry::Kind::Popup:
        // MF_POPUP ties the new popup to its parent, so destroying the parent menu destroys it
        // too. MakePopup and AppendEntry call each other, which allows popups nested to any depth.
        AppendMenuW(menu, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(MakePopup(e)), W(e.text.c_str()));
        break;
    }
}

// The popup of a menu that holds the first area's command.
HMENU FindAreasPopup(HMENU menu) {
    const int n = menu ? GetMenuItemCount(menu) : 0;
    for (int i = 0; i < n; ++i) {
        HMENU sub = GetSubMenu(menu, i);
        if (!sub) continue;
        // A lookup by command also searches submenus, so a hit alone may mean that sub is just an
        // ancestor of the popup. Requiring the command as the first item picks the popup itself;
        // an ancestor is searched by the recursion below.
        if (GetMenuState(sub, kCmdCleanAreaFirst, MF_BYCOMMAND) != static_cast<UINT>(-1) &&
            GetMenuItemID(sub, 0) == kCmdCleanAreaFirst)
            return sub;
        if (HMENU deeper = FindAreasPopup(sub)) return deeper;
    }
    return nullptr;
}

}  // namespace

void SetCleanObserver(CleanObserver observer) { Observer() = std::move(observer); }

CCleanCommand::CCleanCommand(CCleanWorker::SystemFactory factory) : m_worker(std::move(factory)) {
    m_areas = DefaultAreas();
}

void CCleanCommand::Load() {
    m_areas = ParseAreaList(View(ReadCleanValue(kKeyCleanAreas)));
    const std::optional<std::u16string> exclude = ReadCleanValue(kKeyCleanExclude);
    m_options.excludedNames = exclude ? ParseExclusionList(*exclude) : std::vector<std::u16string>{};
    // A batch holds at least 1, while a pause of 0 is within its bounds.
    m_options.batchSize =
        ParseBoundedCount(View(ReadCleanValue(kKeyCleanBatchSize)), 1, kMaxBatchSize, kDefaultBatchSize);
    m_options.batchPauseMs =
        ParseBoundedCount(View(ReadCleanValue(kKeyCleanBatchPause)), 0, kMaxBatchPauseMs, kDefaultBatchPauseMs);
}

void CCleanCommand::AppendToProgramMenu(HMENU program) {
    for (const MenuEntry& e : CleanMenuTail(m_areas, ProcessElevated(), LangText)) AppendEntry(program, e);
}

void CCleanCommand::AppendToTrayMenu(HMENU tray, HMENU program) {
    // AppendToProgramMenu must have run on this menu first; otherwise no popup is found and the
    // tray menu gets only the separator and the clean command.
    HMENU areas = FindAreasPopup(program);
    AppendMenuW(tray, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(tray, MF_STRING, kCmdCleanNow, W(LangText(kTextCleanNow)));
    if (areas) AppendMenuW(tray, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(areas), W(LangText(kTextMemoryAreas)));
}

bool CCleanCommand::Route(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, bool passRunning, LRESULT& result) {
    // wParam is compared whole, so its high word must be 0, as it is for menu items. An id in the
    // range that OnCommand does not know, such as 46050, returns false and stays open to other
    // handlers.
    if (msg == WM_COMMAND && wParam >= kCmdCleanNow && wParam <= kCmdCleanLast) {
        if (!OnCommand(window, wParam, lParam, passRunning)) return false;
        result = 0;
        return true;
    }
    if (msg == kMsgCleanDone) {
        OnDone(window, wParam, lParam);
        result = 0;
        return true;
    }
    if (msg == WM_TIMER && wParam == kCleanReboundTimer) {
        OnReboundTimer(window);
        result = 0;
        return true;
    }
    if (msg == WM_INITMENUPOPUP) UpdateMenu(reinterpret_cast<HMENU>(wParam), passRunning);  // the base goes on
    return false;
}

bool CCleanCommand::OnCommand(HWND window, WPARAM wParam, LPARAM lParam, bool passRunning) {
    const unsigned id = static_cast<unsigned>(wParam);
    if (id == kCmdCleanNow) {
        // Any lParam other than the two tested values counts as the user. The command is reported
        // as handled even when Start refuses, so nothing else picks it up.
        CleanOrigin origin = CleanOrigin::User;
        if (lParam == static_cast<LPARAM>(CleanOrigin::Automatic)) origin = CleanOrigin::Automatic;
        if (lParam == static_cast<LPARAM>(CleanOrigin::Hotkey)) origin = CleanOrigin::Hotkey;
        Start(window, origin, passRunning);
        return true;
    }
    if (std::optional<AreaId> area = AreaOfCleanCommand(id)) {
        ToggleArea(window, *area);
        return true;
    }
    if (id == kCmdCleanExclusions) {
        SendMessageW(window, WM_COMMAND, kCmdOpenSettingsFolder, 0);
        return true;
    }
    return false;
}

bool CCleanCommand::Start(HWND window, CleanOrigin origin, bool passRunning) {
    if (m_busy || passRunning) return false;
    // Options may have been edited in the INI since the last clean.
    Load();
    // Nothing visible has changed up to here, so a refusal by the worker leaves the log, the Start
    // button and a pending rebound line as they were.
    if (!m_worker.StartClean(window, m_areas, m_options, origin)) return false;
    m_busy = true;
    // A pending rebound line belongs to the previous clean: this one replaces it.
    KillTimer(window, kCleanReboundTimer);
    // KillTimer does not remove a WM_TIMER already in the queue. With the report gone,
    // OnReboundTimer returns early on such a late message.
    m_reboundFor.reset();
    EnableWindow(GetDlgItem(window, kIdStart), FALSE);
    StartLogSection(window);
    AppendLines(window, {LangText(kTextCleanRunning)});
    return true;
}

void CCleanCommand::OnDone(HWND window, WPARAM wParam, LPARAM lParam) {
    // The message carries ownership of the report, so it is freed on every way out of this
    // function.
    std::unique_ptr<CleanReport> report(reinterpret_cast<CleanReport*>(lParam));
    // The busy flag and the button are restored before the null check, so a message without a
    // report cannot leave the window locked.
    m_busy = false;
    EnableWindow(GetDlgItem(window, kIdStart), TRUE);
    if (!report) return;
    AppendLines(window, CleanReportLines(*report, LangText, ThousandsSeparator()));
    if (TotalFreedBytes(*report) > 0) {
        // A copy is kept because the report itself is freed when this function returns. A clean
        // that freed nothing gets no rebound line.
        m_reboundFor = *report;
        SetTimer(window, kCleanReboundTimer, kReboundDelayMs, nullptr);
    }
    // m_busy is already false here, so an observer that starts another clean is not refused on
    // that account.
    if (Observer()) Observer()(*report, static_cast<CleanOrigin>(wParam));
}

void CCleanCommand::OnReboundTimer(HWND window) {
    // A window timer repeats until it is killed, so this makes it fire once.
    KillTimer(window, kCleanReboundTimer);
    if (!m_reboundFor) return;
    CSystemClean sys;
    // The memory available now is compared with the stored report; an empty result writes no line.
    const std::optional<int64_t> back = ReboundBytes(*m_reboundFor, sys.AvailableBytes());
    if (back) {
        m_reboundFor->reboundBytes = back;
        AppendLines(window, {ReboundLine(*back, TotalFreedBytes(*m_reboundFor), LangText, ThousandsSeparator()), u""});
    }
    m_reboundFor.reset();
}

void CCleanCommand::UpdateMenu(HMENU menu, bool passRunning) const {
    if (!menu) return;
    const UINT enable = (m_busy || passRunning) ? MF_GRAYED : MF_ENABLED;
    // Route passes in every popup about to open. Changing an item by a command id the menu does
    // not hold has no effect, so unrelated popups need no test.
    EnableMenuItem(menu, kCmdCleanNow, MF_BYCOMMAND | enable);
    for (const AreaInfo& a : AllAreas())
        CheckMenuItem(menu, CleanAreaCommand(a.id), MF_BYCOMMAND | ((m_areas & AreaBit(a.id)) ? MF_CHECKED : MF_UNCHECKED));
}

void CCleanCommand::ToggleArea(HWND, AreaId id) {
    // The file may have changed since it was read: toggle the stored choice.
    Load();
    // Flipping one bit leaves the other areas alone: a mask of binary 101 toggled with 100 becomes
    // 001, and toggled again 101.
    m_areas ^= AreaBit(id);
    CIniSettings::WriteString(W(kIniSectionClean), W(kKeyCleanAreas), W(AreaListText(m_areas).c_str()));
}
