/*
 * Arranges the deletion of a program file that is still running. An elevated process marks each
 * path for the next restart. Any other process fills a script plan, turns it into batch text and
 * starts that hidden; a path the script cannot carry yields empty text and ends the call before
 * anything is written.
 */
#include "installer/self_removal_win.h"

#include <windows.h>

#include "app/app_state.h"
#include "framework/wstr_win.h"
#include "installer/install_files_win.h"
#include "installer/leftover_sweep_win.h"
#include "installer/script_runner_win.h"
#include "installer/self_delete_script.h"

namespace {

bool DeleteAtRestart(const std::wstring& path) {
    return MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
}

}  // namespace

bool ScheduleSelfRemoval(const SelfRemoval& plan) {
    if (plan.elevated) {
        bool ok = DeleteAtRestart(plan.exe);
        // The call stands before "&& ok", so one failed mark does not keep the later files from
        // being marked.
        for (const auto& f : plan.thenDelete) ok = DeleteAtRestart(f) && ok;
        // Marked last: restart deletions run in order, and a folder goes only once it is empty.
        if (plan.removeScriptFolder) ok = DeleteAtRestart(plan.scriptFolder) && ok;
        return ok;
    }
    const std::wstring name = Ws(SelfDeleteScriptName(Us(plan.scriptBase)));
    SelfDeleteScriptPlan s;
    s.waitFor = Us(plan.exe);
    for (const auto& f : plan.thenDelete) s.thenDelete.push_back(Us(f));
    s.script = Us(JoinFolder(plan.scriptFolder, name));
    if (plan.removeScriptFolder) s.removeFolder = Us(plan.scriptFolder);
    s.attempts = kSelfRemovalAttempts;
    wchar_t system[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return false;
    s.systemFolder = Us(std::wstring(system, n));
    const std::u16string text = BuildSelfDeleteScript(s);
    if (text.empty()) return false;
    if (!WriteAndStartScript(plan.scriptFolder, name, text)) return false;
    // The script gives up after its rounds; whatever it leaves then goes at the next start.
    if (plan.removeScriptFolder) AddPendingRemoval(Ws(App().ProductName), plan.scriptFolder);
    return true;
}
