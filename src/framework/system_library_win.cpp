#include "framework/system_library_win.h"

#include <delayimp.h>

#include <string>

#include "framework/exe_path_win.h"

HMODULE LoadSystemLibrary(const wchar_t* fileName) {
    const std::wstring path = SystemFolderFile(fileName);
    if (path.empty()) return nullptr;
    // Its own dependencies are searched from its folder first, too.
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

namespace {

// The DLLs linked for loading at their first call come from here, never from
// the runtime's bare-name LoadLibraryA. A system DLL that is not there ends
// the call with the runtime's own "module not found" exception rather than a
// search of other folders.
FARPROC WINAPI DelayLoadNotify(unsigned notify, PDelayLoadInfo info) {
    if (notify != dliNotePreLoadLibrary || !info || !info->szDll) return nullptr;
    wchar_t name[MAX_PATH] = {};
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, info->szDll, -1, name, MAX_PATH) > 0) {
        if (HMODULE module = LoadSystemLibrary(name)) return reinterpret_cast<FARPROC>(module);
    }
    ULONG_PTR arg = reinterpret_cast<ULONG_PTR>(info);
    RaiseException(VcppException(ERROR_SEVERITY_ERROR, ERROR_MOD_NOT_FOUND), 0, 1, &arg);
    return nullptr;
}

}  // namespace

// Defined here, so the link takes this one instead of the runtime's empty hook.
extern "C" {
PfnDliHook __pfnDliNotifyHook2 = &DelayLoadNotify;
}
