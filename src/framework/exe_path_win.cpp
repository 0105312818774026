/*
 * Finds the program's own path and folder and the system's folders. The executable's path is read
 * on first use and kept, and its folder is derived from that kept path, while the system and
 * temporary folders are asked for anew on each call.
 */
#include "framework/exe_path_win.h"

#include <windows.h>

#include "framework/dlg_base_win.h"
#include "framework/path_parts.h"
#include "framework/wstr_win.h"

const std::wstring& ExePath() {
    static const std::wstring path = OwnExePath();
    return path;
}

const std::wstring& ExeFolder() {
    static const std::wstring folder = Ws(FolderOfFile(Us(ExePath())));
    return folder;
}

std::wstring SystemFolderFile(const wchar_t* name) {
    std::wstring dir(MAX_PATH, L'\0');
    UINT n = GetSystemDirectoryW(dir.data(), static_cast<UINT>(dir.size()));
    // A result this large means the buffer was too small and counts the terminator: for 300 the
    // buffer grows to 300 and the second call returns 299.
    if (n >= dir.size()) {
        dir.resize(n);
        n = GetSystemDirectoryW(dir.data(), static_cast<UINT>(dir.size()));
    }
    if (n == 0 || n >= dir.size()) return {};
    dir.resize(n);
    if (dir.back() != L'\\') dir += L'\\';
    return dir + name;
}

std::wstring TempFolder() {
    std::wstring dir(MAX_PATH + 1, L'\0');
    DWORD n = GetTempPathW(static_cast<DWORD>(dir.size()), dir.data());
    if (n >= dir.size()) {
        dir.resize(n + 1);
        n = GetTempPathW(static_cast<DWORD>(dir.size()), dir.data());
    }
    if (n == 0 || n >= dir.size()) return {};
    dir.resize(n);
    if (dir.back() != L'\\') dir += L'\\';
    return dir;
}
