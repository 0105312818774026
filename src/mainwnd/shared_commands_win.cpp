#include "mainwnd/shared_commands_win.h"

#include <shlobj.h>

#include <iterator>
#include <string>

#include "app/app_state.h"
#include "framework/dlg_base_win.h"
#include "framework/exe_path_win.h"
#include "framework/launch_win.h"
#include "framework/path_parts.h"
#include "framework/wstr_win.h"
#include "lang/lang_archive.h"
#include "mainwnd/autoupdate_standin_win.h"
#include "mainwnd/info_texts.h"
#include "mainwnd/language_commands_standin_win.h"
#include "mainwnd/mail_win.h"
#include "mainwnd/mail_zip_win.h"
#include "mainwnd/main_dlg_win.h"
#include "mainwnd/shared_command_table.h"
#include "mainwnd/uninstall_standin_win.h"
#include "mainwnd/web_pages.h"
#include "settings/autostart_win.h"
#include "settings/ini_settings_win.h"

namespace {

constexpr int kTextInfo = 90;
constexpr int kTextMailSubject = 240;
constexpr int kTextMailBody = 241;

bool Exists(const std::wstring& path) { return !path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Notepad from the system folder, WordPad from its accessories folder; a bare
// name (found through the system's registration) only when neither holds it.
std::wstring LocateProgram(const wchar_t* name) {
    const std::wstring system = SystemFolderFile(name);
    if (Exists(system)) return system;
    wchar_t dir[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, dir))) {
        const std::wstring accessories = std::wstring(dir) + L"\\Windows NT\\Accessories\\" + name;
        if (Exists(accessories)) return accessories;
    }
    return name;
}

std::wstring Str(const char16_t* s) { return s ? Ws(s) : std::wstring(); }

using Action = bool (*)(CDlgBase& dlg, const SharedCommand& cmd, WPARAM wParam);

struct ActionRow {
    SharedAction action;
    Action run;
};

constexpr ActionRow kActions[] = {
    {SharedAction::LaunchTool,
     [](CDlgBase&, const SharedCommand& c, WPARAM) { return LaunchTool(Str(c.file), Str(c.parameters)), true; }},
    {SharedAction::OpenProgram,
     [](CDlgBase&, const SharedCommand& c, WPARAM) {
         return OpenProgram(nullptr, SystemFolderFile(W(c.file)), Str(c.parameters)), true;
     }},
    {SharedAction::OpenOwnedProgram,
     [](CDlgBase& d, const SharedCommand& c, WPARAM) {
         return OpenProgram(d.Window(), LocateProgram(W(c.file)), L""), true;
     }},
    {SharedAction::ElevatedShellTool,
     [](CDlgBase&, const SharedCommand& c, WPARAM) { return RunInCommandShell(true, Str(c.file), true), true; }},
    {SharedAction::RunAsAdmin, [](CDlgBase& d, const SharedCommand&, WPARAM) { return RestartAsAdmin(d), true; }},
    {SharedAction::ShowAbout, [](CDlgBase& d, const SharedCommand&, WPARAM) { return ShowAbout(d.Window()), true; }},
    {SharedAction::OpenWebPage,
     [](CDlgBase&, const SharedCommand& c, WPARAM) {
         return OpenTarget(Ws(WebPageAddress(c.page, LangIndex(), AppInfoText, App().ProductName))), true;
     }},
    {SharedAction::RecommendByMail,
     [](CDlgBase& d, const SharedCommand&, WPARAM) {
         return SendMail(d.Window(), L"", LangText(kTextMailSubject), LangText(kTextMailBody)), true;
     }},
    {SharedAction::MailProgram,
     [](CDlgBase& d, const SharedCommand&, WPARAM) { return MailWithProgram(d.Window()), true; }},
    {SharedAction::OpenExeFolder, [](CDlgBase&, const SharedCommand&, WPARAM) { return OpenTarget(ExeFolder()), true; }},
    {SharedAction::OpenSettingsFolder,
     [](CDlgBase&, const SharedCommand&, WPARAM) {
         return OpenTarget(Ws(FolderOfFile(Us(CIniSettings::Path())))), true;
     }},
    {SharedAction::OpenSettingsFile,
     [](CDlgBase&, const SharedCommand&, WPARAM) { return OpenTarget(CIniSettings::Path()), true; }},
    {SharedAction::AlwaysOnTop,
     [](CDlgBase& d, const SharedCommand&, WPARAM) {
         auto* main = dynamic_cast<CMainDlg*>(&d);
         if (main) main->ToggleAlwaysOnTop();
         return main != nullptr;
     }},
    {SharedAction::Autostart, [](CDlgBase& d, const SharedCommand&, WPARAM) { return ToggleAutostart(d), true; }},
    {SharedAction::Language, [](CDlgBase& d, const SharedCommand&, WPARAM w) { return LanguageCommandStandIn(d, w); }},
    {SharedAction::UninstallElevated,
     [](CDlgBase& d, const SharedCommand&, WPARAM) { return UninstallElevatedStandIn(d.Window()), true; }},
    {SharedAction::UninstallRegistered,
     [](CDlgBase& d, const SharedCommand&, WPARAM) { return UninstallRegisteredStandIn(d.Window()), true; }},
    {SharedAction::Uninstall,
     [](CDlgBase& d, const SharedCommand&, WPARAM) { return UninstallStandIn(d.Window()), true; }},
    {SharedAction::Autoupdate,
     [](CDlgBase& d, const SharedCommand&, WPARAM) { return StartAutoupdateStandIn(d.Window()), true; }},
};

}  // namespace

bool HandleSharedCommand(CDlgBase& dlg, WPARAM wParam, LPARAM) {
    const SharedCommand* cmd = FindSharedCommand(wParam);
    if (!cmd) return false;
    for (const ActionRow& row : kActions)
        if (row.action == cmd->action) return row.run(dlg, *cmd, wParam);
    return false;
}

void ToggleAutostart(CDlgBase& dlg) {
    const std::wstring name = Ws(App().ProductName);
    if (dlg.AutostartOn())
        AutostartDisable(name, false);
    else
        AutostartEnable(name, false);
    dlg.SetAutostartState(AutostartExists(name, false));
}

void RestartAsAdmin(CDlgBase& dlg) { dlg.RestartSelf(L"runas"); }

void ShowAbout(HWND owner) {
    const std::u16string text = AboutText(LangText);
    MessageBoxW(owner, W(text.c_str()), W(LangText(kTextInfo)), MB_OK);
}
