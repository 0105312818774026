/*
 * Starts a registered uninstaller, or removes the running copy itself. The second route asks the
 * user, drops the autostart entry if it is this copy's, arranges the deletion of its files, then
 * opens the uninstall page and posts the quit message. Quitting comes last because the program
 * file can go only once the process has ended.
 */
#include "installer/uninstall_commands_win.h"

#include <windows.h>

#include "app/app_state.h"
#include "framework/launcher_win.h"
#include "framework/file_io_win.h"
#include "framework/wstr_win.h"
#include "installer/run_value_read_win.h"
#include "settings/autostart_win.h"
#include "installer/install_env_win.h"
#include "installer/install_files_win.h"
#include "installer/install_rules.h"
#include "installer/script_runner_win.h"
#include "installer/self_removal_win.h"
#include "installer/uninstall_page_win.h"
#include "installer/uninstall_rules.h"
#include "lang/lang_archive.h"
#include "settings/ini_settings_win.h"
#include "settings/run_value.h"

bool StartRegisteredUninstaller(const std::u16string& command, bool elevated) {
    // Only the program is taken from the registered command; its recorded arguments give way to
    // the fixed uninstall switch.
    const std::u16string program = CommandProgramPath(command, IsExistingFile);
    if (program.empty()) return false;
    LaunchRecord r;
    r.verb = elevated ? L"runas" : L"";
    r.file = Ws(program);
    r.parameters = Ws(kUninstallSwitch);
    return Launcher().Start(r);
}

bool UninstallThisCopy() {
    IInstallEnv& env = InstallEnv();
    const std::wstring question = Ws(LangText(202)) + L"?";
    if (env.Ask(GetActiveWindow(), question, Ws(LangText(202)), MB_YESNOCANCEL | MB_ICONQUESTION | MB_TOPMOST) != IDYES)
        return false;
    const std::wstring exe = env.ExePath();
    const std::wstring product = Ws(App().ProductName);

    std::wstring data;
    // An autostart value that names another copy under the same product name is left alone.
    if (ReadRunValue(product, false, &data) && CommandNamesProgram(Us(data), Us(exe)))
        AutostartDisable(product, false);

    SelfRemoval plan;
    plan.exe = exe;
    // The settings file goes only when it is this copy's own (beside it), never
    // the shared one in the application-data folder.
    const std::wstring ini = CIniSettings::Path();
    if (!ini.empty() && SameFilePath(ParentFolder(Us(ini)), ParentFolder(Us(exe)))) plan.thenDelete.push_back(ini);
    plan.scriptBase = Ws(LeafName(Us(exe)));
    plan.removeScriptFolder = true;
    plan.elevated = env.RunsElevated();
    bool scheduled = false;
    if (plan.elevated) {
        // No script runs here, so scriptFolder stays empty; the flag must be off or that empty
        // path would be marked for deletion too.
        plan.removeScriptFolder = false;
        scheduled = ScheduleSelfRemoval(plan);
    } else {
        plan.scriptFolder = CreatePrivateFolder(env.TempFolder());
        scheduled = !plan.scriptFolder.empty() && ScheduleSelfRemoval(plan);
        // RemoveDirectoryW takes only an empty folder.
        if (!scheduled && !plan.scriptFolder.empty()) RemoveDirectoryW(plan.scriptFolder.c_str());
    }
    if (!scheduled)
        env.Ask(GetActiveWindow(), Ws(LangText(kTextCannotRemoveSelf)) + L":\r\n" + exe, L"", MB_OK | MB_ICONWARNING);

    OpenUninstallPage(Ws(UninstallPageAddress(Us(SiteAddress()), App().ProductName)), env.IsAdminHklm());
    PostQuitMessage(0);
    // True means the user agreed and the program is quitting; a removal that could not be arranged
    // has only been reported.
    return true;
}
