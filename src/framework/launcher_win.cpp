/*
 * Carries out launch records. Callers reach Start through Launcher(), which yields the system
 * launcher or the one set by SetLauncher; that pointer is not owned, so a replacement must live
 * until it is replaced. The system launcher holds the redirection guard around the whole start and
 * lets the record's api choose between the shell and CreateProcessW.
 */
#include "framework/launcher_win.h"

#include <shellapi.h>

namespace {

using DisableFn = BOOL(WINAPI*)(PVOID*);
using RevertFn = BOOL(WINAPI*)(PVOID);

FARPROC Kernel32Proc(const char* name) {
    return GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name);
}

bool StartShell(const LaunchRecord& r) {
    // SEE_MASK_NOASYNC keeps the call from returning with the launch still in progress, so the
    // redirection guard in Start covers all of it.
    SHELLEXECUTEINFOW sei{};
    sei.cbSize = sizeof(sei);
    // Failures stay silent: a tool that cannot start simply does not start.
    sei.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    sei.hwnd = r.owner;
    sei.lpVerb = r.verb.empty() ? nullptr : r.verb.c_str();
    sei.lpFile = r.file.c_str();
    sei.lpParameters = r.parameters.empty() ? nullptr : r.parameters.c_str();
    sei.lpDirectory = r.folder.empty() ? nullptr : r.folder.c_str();
    sei.nShow = r.show;
    return ShellExecuteExW(&sei) != FALSE;
}

bool StartProcess(const LaunchRecord& r) {
    // The quoted file becomes the new program's first argument. The string must be writable,
    // because CreateProcessW may modify its command line.
    std::wstring cmd = L"\"" + r.file + L"\"";
    if (!r.parameters.empty()) cmd += L" " + r.parameters;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = static_cast<WORD>(r.show);
    PROCESS_INFORMATION pi{};
    const DWORD flags = r.show == SW_HIDE ? CREATE_NO_WINDOW : 0;
    if (!CreateProcessW(r.file.c_str(), cmd.data(), nullptr, nullptr, FALSE, flags, nullptr,
                        r.folder.empty() ? nullptr : r.folder.c_str(), &si, &pi))
        return false;
    // Closing these handles does not end the new program; keeping them would leak two handles per
    // launch.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

class CSystemLauncher final : public ILauncher {
public:
    bool Start(const LaunchRecord& r) override {
        CFsRedirectionOff guard(r.noFsRedirection);
        return r.api == LaunchRecord::Api::Process ? StartProcess(r) : StartShell(r);
    }
};

CSystemLauncher g_system;
ILauncher* g_launcher = &g_system;

}  // namespace

ILauncher& Launcher() { return *g_launcher; }
void SetLauncher(ILauncher* launcher) { g_launcher = launcher ? launcher : &g_system; }

CFsRedirectionOff::CFsRedirectionOff(bool off) {
    if (!off) return;
    auto disable = reinterpret_cast<DisableFn>(
        reinterpret_cast<void*>(Kernel32Proc("Wow64DisableWow64FsRedirection")));
    // The destructor reverts only after a successful disable, as old_ holds a valid value only
    // then. The setting belongs to the thread, so both must run on the same one.
    if (disable && disable(&old_)) active_ = true;
}

CFsRedirectionOff::~CFsRedirectionOff() {
    if (!active_) return;
    auto revert = reinterpret_cast<RevertFn>(
        reinterpret_cast<void*>(Kernel32Proc("Wow64RevertWow64FsRedirection")));
    if (revert) revert(old_);
}
