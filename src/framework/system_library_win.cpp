#include "framework/system_library_win.h"

#include <string>

#include "framework/exe_path_win.h"

HMODULE LoadSystemLibrary(const wchar_t* fileName) {
    const std::wstring path = SystemFolderFile(fileName);
    if (path.empty()) return nullptr;
    // Its own dependencies are searched from its folder first, too.
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
