// The framework's application menu and the notification-area menu.
#include <string>

#include "app/app_state.h"
#include "framework/dlg_base_win.h"
#include "framework/theme_win.h"
#include "framework/wstr_win.h"
#include "installer/install_rules.h"
#include "installer/uninstall_entry_win.h"
#include "lang/lang_archive.h"
#include "lang/lang_menu_win.h"
#include "mainwnd/tray_icon_win.h"
#include "settings/run_value.h"
#include "settings/setting_keys.h"

namespace {

// W turns the UTF-16 text into the wide form that AppendMenuW takes; the menu stores its own copy
// of the string, so a temporary is enough here.
void Append(HMENU menu, UINT id, const std::u16string& text) {
    AppendMenuW(menu, MF_STRING, id, W(text.c_str()));
}
void Separator(HMENU menu) { AppendMenuW(menu, MF_SEPARATOR, 0, nullptr); }
void AppendPopup(HMENU menu, HMENU popup, const std::u16string& text) {
    AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), W(text.c_str()));
}

// The search resumes after the inserted text, so a replacement that itself contains the
// placeholder is not expanded again. The placeholder must not be empty: it would match at every
// position and the loop would not end.
std::u16string ReplaceAll(std::u16string text, std::u16string_view what, std::u16string_view with) {
    for (size_t pos = text.find(what); pos != std::u16string::npos; pos = text.find(what, pos + with.size()))
        text.replace(pos, what.size(), with);
    return text;
}

// The uninstall text names this executable, quoted or in the older unquoted form.
bool NamesThisProgram(const std::u16string& text) {
    return !text.empty() && CommandNamesProgram(text, Us(OwnExePath()));
}

// This user's registration, else the machine's, else an installation record
// beside the executable (an installation whose registration failed or went).
std::u16string RegisteredUninstallString() {
    // A registration that names another executable is passed over, so a second copy of the program
    // does not offer to uninstall the registered one.
    for (bool allUsers : {false, true}) {
        const std::wstring command = RegisteredUninstallCommand(allUsers);
        if (NamesThisProgram(Us(command))) return Us(command);
    }
    const std::wstring exe = OwnExePath();
    const std::wstring record = Ws(ParentFolder(Us(exe))) + L"\\" + Ws(App().ProductName) + L"_Uninstall.ini";
    // The default of -1 marks a missing file or key. A stored 0 is therefore as good a record as a
    // stored 1.
    if (static_cast<int>(GetPrivateProfileIntW(L"Program", W(kKeyForAllInstall), -1, record.c_str())) != -1)
        return UninstallCommandLine(Us(exe));
    return {};
}

}  // namespace

// Tells where the command came from: 33203 when uninstallCommand already held a usable text, 33204
// when it had to be looked up and was stored now. After a lookup that succeeds, the next call
// gives 33203. On false, *command is left as it was and uninstallCommand is empty.
bool CDlgBase::UninstallRegistered(UINT* command) {
    if (NamesThisProgram(uninstallCommand)) {
        *command = 33203;
        return true;
    }
    uninstallCommand = RegisteredUninstallString();
    if (NamesThisProgram(uninstallCommand)) {
        *command = 33204;
        return true;
    }
    uninstallCommand.clear();
    return false;
}

void CDlgBase::AppendProgramMenu(HMENU top) {
    const std::u16string& name = App().ProductName;
    HMENU program = CreatePopupMenu();
    HMENU paths = CreatePopupMenu();
    UINT uninstallId = 0;
    // Decides where the uninstall entry goes: on top of the paths popup under the id found here,
    // or further down in the program popup as 44993. The two never appear together.
    const bool registered = UninstallRegistered(&uninstallId);
    if (registered) {
        Append(paths, uninstallId, LangText(202) + (u" (" + name + u")"));
        Separator(paths);
    }
    Append(paths, 33205, name + u"/..");
    Append(paths, 33208, name + u".ini/..");
    Append(paths, 33209, name + u".ini");
    AppendPopup(program, paths, LangText(26));
    Separator(program);
    if (hotkeyFeature) Append(program, 44959, LangText(120));
    // Whatever this appends lands between the hotkey entry and the two entries with the product
    // name.
    ExtendProgramMenu(program);
    Append(program, 32817, ReplaceAll(LangText(242), u"#AP#", name));
    Append(program, 32818, ReplaceAll(LangText(243), u"#AP#", name));
    Separator(program);
    Append(program, 44992, LangText(203));
    if (!registered) Append(program, 44993, LangText(202));
    Separator(program);
    Append(program, kCmdExit, LangText(7));
    // Once attached, the popup belongs to the menu above it and is destroyed along with it.
    AppendPopup(top, program, LangText(67));
}

void CDlgBase::AppendInfoMenu(HMENU top) {
    HMENU info = CreatePopupMenu();
    Append(info, 32915, LangText(90));
    Separator(info);
    // Text after the tab is shown in the menu's shortcut column.
    Append(info, kCmdHelp, LangText(244) + std::u16string(u"\t(# ?)"));
    Append(info, 32821, LangText(246));
    Append(info, 32913, LangText(245));
    Separator(info);
    Append(info, 32914, LangText(78));
    AppendPopup(top, info, LangText(90));
}

// The program popup has to stay first, because ShowTrayMenu fetches it by position 0.
HMENU CDlgBase::BuildMenu() {
    HMENU menu = CreateMenu();
    AppendProgramMenu(menu);
    AppendInfoMenu(menu);
    BuildLanguageMenu(menu);
    return menu;
}

void CDlgBase::ExtendTrayMenu(HMENU, HMENU) {}

void CDlgBase::ShowTrayMenu() {
    // 1.
    SetActiveWindow(window);
    SetFocus(window);
    // 2. The Program popup is borrowed from the command bar's menu.
    HMENU bar = cmdBar.Menu();
    // Stays null while the command bar has no menu; BuildTrayMenu and ExtendTrayMenu then receive
    // null.
    HMENU program = bar ? GetSubMenu(bar, 0) : nullptr;
    HMENU popup = CTrayIcon::BuildTrayMenu(program);
    if (!popup) return;
    ExtendTrayMenu(popup, program);
    // 3.
    ApplyMenuBackground(popup);
    POINT pt{};
    GetCursorPos(&pt);
    // The shell wants the owner in the foreground for the menu to close on an outside click.
    SetForegroundWindow(window);
    cmdBar.ShowContextMenu(popup, pt.x, pt.y);
    // DestroyMenu would also destroy attached submenus, and the Program popup still belongs to the
    // command bar, so the cleanup goes through CTrayIcon.
    CTrayIcon::DestroyTrayMenu(popup);
}
