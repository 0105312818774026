/*
 * Fills in launch records for tools, shell commands, documents and programs, all left on the
 * record's default Shell api; they differ in verb, window state, owner, working folder and
 * redirection. Tool names are first resolved against the system folder, and the bare name is kept
 * when that gives nothing. SetFsRedirection stands apart: it starts nothing and changes the
 * calling thread until it is called again.
 */
#include "framework/launch_win.h"

#include "framework/exe_path_win.h"
#include "framework/launcher_win.h"
#include "framework/path_parts.h"
#include "framework/wstr_win.h"

namespace {

bool IsWow64Process32() {
    // Asked once and kept, since the answer cannot change while the process lives. A missing
    // export or a failed call counts as "not a 32-bit process on 64-bit Windows".
    static const bool wow = [] {
        using IsWow64Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
        auto fn = reinterpret_cast<IsWow64Fn>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process")));
        BOOL result = FALSE;
        return fn && fn(GetCurrentProcess(), &result) && result;
    }();
    return wow;
}

std::wstring SystemProgram(const std::wstring& name) {
    std::wstring path = SystemFolderFile(name.c_str());
    return path.empty() ? name : path;
}

std::wstring ProfileFolder() {
    wchar_t buf[MAX_PATH] = {};
    // On success n is the length without the terminator; when the buffer is too small it is the
    // size needed, so n >= MAX_PATH means buf holds no usable value.
    const DWORD n = GetEnvironmentVariableW(L"USERPROFILE", buf, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(buf, n) : std::wstring();
}

LaunchRecord Shown(HWND owner, const std::wstring& file, const std::wstring& parameters) {
    LaunchRecord r;
    r.verb = L"open";
    r.file = file;
    r.parameters = parameters;
    r.show = SW_SHOW;
    r.owner = owner;
    return r;
}

}  // namespace

bool SetFsRedirection(bool enable) {
    if (!IsWow64Process32()) return false;
    using EnableFn = BOOLEAN(WINAPI*)(BOOLEAN);
    auto fn = reinterpret_cast<EnableFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "Wow64EnableWow64FsRedirection")));
    return fn && fn(enable ? TRUE : FALSE);
}

bool LaunchTool(const std::wstring& fileName, const std::wstring& parameters) {
    LaunchRecord r = Shown(nullptr, SystemProgram(fileName), parameters);
    // With redirection on, a 32-bit process asking for a System32 path is sent to SysWOW64
    // instead.
    r.noFsRedirection = true;
    return Launcher().Start(r);
}

bool RunInCommandShell(bool elevated, const std::wstring& systemProgram, bool noFsRedirection) {
    LaunchRecord r;
    r.verb = elevated ? L"runas" : L"";
    r.file = SystemProgram(L"cmd.exe");
    // /c: the interpreter ends with the command instead of waiting, hidden, for input.
    r.parameters = L"/c \"" + SystemProgram(systemProgram) + L"\"";
    r.folder = Ws(FolderOfFile(Us(r.file)));
    r.show = SW_HIDE;
    r.noFsRedirection = noFsRedirection;
    return Launcher().Start(r);
}

bool OpenTarget(const std::wstring& target) { return Launcher().Start(Shown(nullptr, target, L"")); }

bool OpenProgram(HWND owner, const std::wstring& file, const std::wstring& parameters) {
    return Launcher().Start(Shown(owner, file, parameters));
}

bool Launch(const std::wstring& file, const std::wstring& parameters, const wchar_t* verb) {
    LaunchRecord r;
    r.verb = verb ? verb : L"";
    r.file = file;
    r.parameters = parameters;
    // "C:\Tools\a.exe" starts in the folder of the file, a bare "a.exe" in the profile folder. If
    // that is empty too, the launcher passes null and the caller's folder applies.
    r.folder = file.find(L'\\') != std::wstring::npos ? Ws(FolderOfFile(Us(file))) : ProfileFolder();
    r.show = SW_SHOWNORMAL;
    return Launcher().Start(r);
}
