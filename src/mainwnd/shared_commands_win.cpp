/*
 * Carries out the main window's shared commands. A WM_COMMAND wParam is looked up in the command
 * table, the entry's action is looked up in kActions, and the function found there receives the
 * dialog and the entry with its file, parameters or page. A false result means the command was not
 * handled here, so the caller can pass it on. Autostart, elevation and the Info box are also
 * callable directly, without a command entry.
 */
#include "mainwnd/shared_commands_win.h"

#include <shlobj.h>

#include <string>

#include "app/app_state.h"
#include "autoupdate/autoupdate_win.h"
#include "framework/dlg_base_win.h"
#include "framework/exe_path_win.h"
#include "framework/file_io_win.h"
#include "framework/launch_win.h"
#include "framework/path_parts.h"
#include "framework/wstr_win.h"
#include "installer/uninstall_commands_win.h"
#include "lang/lang_archive.h"
#include "mainwnd/info_texts.h"
#include "mainwnd/mail_win.h"
#include "mainwnd/mail_zip_win.h"
#include "mainwnd/owned_program.h"
#include "mainwnd/main_dlg_win.h"
#include "mainwnd/shared_command_table.h"
#include "mainwnd/web_pages.h"
#include "memtest/memtest_dlg_win.h"
#include "settings/autostart_win.h"
#include "settings/logon_task_setting_win.h"
#include "settings/ini_settings_win.h"

namespace {

constexpr int kTextInfo = 90;
constexpr int kTextMailSubject = 240;
constexpr int kTextMailBody = 241;

// Gathers the two folders OwnedProgramPath searches. A folder that cannot be determined is passed
// as an empty string, and an empty result means the program was not found.
std::wstring LocateProgram(const wchar_t* name) {
    wchar_t dir[MAX_PATH] = {};
    std::u16string programFiles;
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, dir))) programFiles = Us(dir);
    // SystemFolderFile is asked for a dummy name, and the last two characters, the backslash and
    // the "x", are cut off again: "C:\Windows\System32\x" becomes "C:\Windows\System32". The size
    // test keeps size() - 2 from wrapping around on a shorter result.
    const std::wstring system = SystemFolderFile(L"x");
    const std::u16string systemFolder = system.size() > 2 ? Us(system.substr(0, system.size() - 2)) : std::u16string();
    return Ws(OwnedProgramPath(Us(name), systemFolder, programFiles, IsExistingFile));
}

// Table entries use null for "no parameters"; a string must not be built from a null pointer, so
// null becomes an empty string.
std::wstring Str(const char16_t* s) { return s ? Ws(s) : std::wstring(); }

// Each action carries its command out; false leaves the command unhandled.
using Action = bool (*)(CDlgBase& dlg, const SharedCommand& cmd, WPARAM wParam);

bool RunTool(CDlgBase&, const SharedCommand& c, WPARAM) {
    LaunchTool(Str(c.file), Str(c.parameters));
    return true;
}
// The program is given with its full path in the system folder, so no search path decides which
// one starts. Entries with this action must name a file, because c.file is converted without the
// null check Str makes.
bool RunSystemProgram(CDlgBase&, const SharedCommand& c, WPARAM) {
    OpenProgram(nullptr, SystemFolderFile(W(c.file)), Str(c.parameters));
    return true;
}
bool RunOwnedProgram(CDlgBase& d, const SharedCommand& c, WPARAM) {
    const std::wstring program = LocateProgram(W(c.file));
    // An empty path means neither folder holds the program; the command still counts as handled.
    if (!program.empty()) OpenProgram(d.Window(), program, L"");
    return true;
}
bool RunElevatedShellTool(CDlgBase&, const SharedCommand& c, WPARAM) {
    RunInCommandShell(true, Str(c.file), true);
    return true;
}
bool RunAdmin(CDlgBase& d, const SharedCommand&, WPARAM) {
    RestartAsAdmin(d);
    return true;
}
bool RunAbout(CDlgBase& d, const SharedCommand&, WPARAM) {
    ShowAbout(d.Window());
    return true;
}
bool RunWebPage(CDlgBase&, const SharedCommand& c, WPARAM) {
    OpenTarget(Ws(WebPageAddress(c.page, LangIndex(), AppInfoText, App().ProductName)));
    return true;
}
bool RunRecommendation(CDlgBase& d, const SharedCommand&, WPARAM) {
    SendMail(d.Window(), L"", LangText(kTextMailSubject), LangText(kTextMailBody));
    return true;
}
bool RunMailProgram(CDlgBase& d, const SharedCommand&, WPARAM) {
    MailWithProgram(d.Window());
    return true;
}
bool RunExeFolder(CDlgBase&, const SharedCommand&, WPARAM) {
    OpenTarget(ExeFolder());
    return true;
}
bool RunSettingsFolder(CDlgBase&, const SharedCommand&, WPARAM) {
    OpenTarget(Ws(FolderOfFile(Us(CIniSettings::Path()))));
    return true;
}
bool RunSettingsFile(CDlgBase&, const SharedCommand&, WPARAM) {
    OpenTarget(CIniSettings::Path());
    return true;
}
// Only CMainDlg has this toggle. For another kind of dialog the cast gives null, and the false
// result leaves the command unhandled.
bool RunAlwaysOnTop(CDlgBase& d, const SharedCommand&, WPARAM) {
    auto* main = dynamic_cast<CMainDlg*>(&d);
    if (main) main->ToggleAlwaysOnTop();
    return main != nullptr;
}
bool RunAutostart(CDlgBase& d, const SharedCommand&, WPARAM) {
    ToggleAutostart(d);
    return true;
}
// The registered uninstaller starts and this window closes; refused, nothing happens.
bool RunUninstallRegistered(CDlgBase& d, const SharedCommand& c, WPARAM) {
    // Serves both 33203 and 33204; the comparison is true for 33203 alone and so selects the
    // elevated start. The window closes only after a successful start, otherwise the user would
    // lose the program without an uninstaller running.
    if (StartRegisteredUninstaller(d.UninstallCommand(), c.action == SharedAction::UninstallElevated))
        d.CloseApp(false);
    return true;
}
bool RunUninstall(CDlgBase&, const SharedCommand&, WPARAM) {
    UninstallThisCopy();
    return true;
}
bool RunAutoupdate(CDlgBase& d, const SharedCommand&, WPARAM) {
    StartAutoupdate(d.Window());
    return true;
}
// The menu is rebuilt so its check mark follows the scheduler.
bool RunLogonTask(CDlgBase& d, const SharedCommand&, WPARAM) {
    ToggleLogonTask(TaskStore(), Us(ExePath()), CurrentUserId());
    d.ApplyTexts();
    return true;
}

bool RunTestMemory(CDlgBase& d, const SharedCommand&, WPARAM) {
    ShowMemTestDialog(d.Window(), d.ZoomLevel());
    return true;
}

struct ActionRow {
    SharedAction action;
    Action run;
};

// Links each action to its function. A new SharedAction needs a row here as well as its entry in
// the command table: the compiler does not notice a missing row, and the command would then be
// reported as unhandled.
constexpr ActionRow kActions[] = {
    {SharedAction::LaunchTool, RunTool},
    {SharedAction::OpenProgram, RunSystemProgram},
    {SharedAction::OpenOwnedProgram, RunOwnedProgram},
    {SharedAction::ElevatedShellTool, RunElevatedShellTool},
    {SharedAction::RunAsAdmin, RunAdmin},
    {SharedAction::ShowAbout, RunAbout},
    {SharedAction::OpenWebPage, RunWebPage},
    {SharedAction::RecommendByMail, RunRecommendation},
    {SharedAction::MailProgram, RunMailProgram},
    {SharedAction::OpenExeFolder, RunExeFolder},
    {SharedAction::OpenSettingsFolder, RunSettingsFolder},
    {SharedAction::OpenSettingsFile, RunSettingsFile},
    {SharedAction::AlwaysOnTop, RunAlwaysOnTop},
    {SharedAction::Autostart, RunAutostart},
    {SharedAction::UninstallElevated, RunUninstallRegistered},
    {SharedAction::UninstallRegistered, RunUninstallRegistered},
    {SharedAction::Uninstall, RunUninstall},
    {SharedAction::Autoupdate, RunAutoupdate},
    {SharedAction::TestMemory, RunTestMemory},
    {SharedAction::LogonTask, RunLogonTask},
};

}  // namespace

// The whole wParam is compared, so 44992 finds its entry, while the same id with notification code
// 1 in the high word (110528) finds none and returns false.
bool HandleSharedCommand(CDlgBase& dlg, WPARAM wParam, LPARAM) {
    const SharedCommand* cmd = FindSharedCommand(wParam);
    if (!cmd) return false;
    for (const ActionRow& row : kActions)
        if (row.action == cmd->action) return row.run(dlg, *cmd, wParam);
    return false;
}

// The direction comes from the dialog's flag, not from the registry. Every call here uses the
// product name as the value name and the same second argument, so that what is written is also
// what is checked afterwards.
void ToggleAutostart(CDlgBase& dlg) {
    const std::wstring name = Ws(App().ProductName);
    if (dlg.AutostartOn())
        AutostartDisable(name, false);
    else
        AutostartEnable(name, false);
    // Read back instead of simply inverted: if the change did not succeed, the flag keeps showing
    // what is really there.
    dlg.SetAutostartState(AutostartExists(name, false));
}

// "runas" is the shell verb that asks the user for elevation.
void RestartAsAdmin(CDlgBase& dlg) { dlg.RestartSelf(L"runas"); }

void ShowAbout(HWND owner) {
    // Kept in a local variable because the message box uses the pointer until the user closes it.
    const std::u16string text = AboutText(LangText);
    MessageBoxW(owner, W(text.c_str()), W(LangText(kTextInfo)), MB_OK);
}
