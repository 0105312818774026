#include "framework/elevation_win.h"

#include <windows.h>

namespace {

// Unknown counts as not elevated for our own process and as such for the shell
// (the caller then takes the careful way).
bool TokenElevated(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return false;
    TOKEN_ELEVATION e{};
    DWORD got = 0;
    const bool ok = GetTokenInformation(token, TokenElevation, &e, sizeof(e), &got) != FALSE;
    CloseHandle(token);
    return ok && e.TokenIsElevated != 0;
}

}  // namespace

bool RunsElevatedAboveShell() {
    if (!TokenElevated(GetCurrentProcess())) return false;
    HWND shell = GetShellWindow();
    if (!shell) shell = FindWindowW(L"Shell_TrayWnd", nullptr);
    DWORD pid = 0;
    if (!shell || !GetWindowThreadProcessId(shell, &pid) || pid == 0) return true;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return true;
    const bool shellElevated = TokenElevated(process);
    CloseHandle(process);
    return !shellElevated;
}
