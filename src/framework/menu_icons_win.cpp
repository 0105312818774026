// The icons beside the menu items, loaded once on the icon-loader thread.
#include "framework/menu_icon_sink_win.h"

#include <shellapi.h>
#include <shlobj.h>

#include <initializer_list>
#include <string>

#include "framework/dlg_base_win.h"
#include "framework/exe_path_win.h"
#include "framework/gdi_win.h"

namespace {

struct ShellIcons {
    int resource;
    std::initializer_list<UINT> commands;
};

// Loaded without LR_SHARED, so the caller owns the icon and has to destroy it. A missing resource
// gives null, which Enter skips.
HICON LoadShellIcon(HMODULE shell, int resource) {
    return static_cast<HICON>(LoadImageW(shell, MAKEINTRESOURCEW(resource), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                         GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
}

// The small icon of an executable when it has one, else the large one.
HICON ExecutableIcon(const std::wstring& path) {
    // Both handles start null, so a call that sets neither still returns null. At most one icon
    // leaves this function, and the caller owns it.
    HICON large = nullptr, small = nullptr;
    if (ExtractIconExW(path.c_str(), 0, &large, &small, 1) == 0) return nullptr;
    if (small) {
        if (large) DestroyIcon(large);
        return small;
    }
    return large;
}

// The folder comes without a trailing backslash, so tail must begin with one. The result is empty
// when the folder cannot be found.
std::wstring ProgramFilesFile(const wchar_t* tail) {
    wchar_t dir[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, dir))) return {};
    return std::wstring(dir) + tail;
}

// One handle can serve several commands because the sink enters a copy for each.
void Enter(IMenuIconSink& bar, HICON icon, std::initializer_list<UINT> commands) {
    if (!icon) return;
    for (UINT id : commands) bar.AddIcon(icon, id);
}

}  // namespace

// Called from CIconLoader::Run, so the pause and the loading hold up that thread and not the GUI.
void CDlgBase::LoadMenuIcons() {
    Sleep(100);
    LoadMenuIconTable(cmdBar, captionImageList.Get());
}

void LoadMenuIconTable(IMenuIconSink& bar, HIMAGELIST captionImages) {
    // GetModuleHandleW takes no reference and loads nothing: shell32.dll has to be in the process
    // already.
    HMODULE shell = GetModuleHandleW(L"shell32.dll");
    auto shellIcons = [&](int resource, std::initializer_list<UINT> commands) {
        // The handle lasts only for this call, which is enough since AddIcon copies the icon.
        CIconHandle icon(LoadShellIcon(shell, resource));
        Enter(bar, icon.Get(), commands);
    };
    shellIcons(16, {44955});
    shellIcons(28, {32916});
    shellIcons(265, {32817, 32818});
    shellIcons(14, {33206, 44992, 32914, 32821, 32913});
    shellIcons(1001, {32915});
    if (captionImages) {
        // ImageList_GetIcon creates a new icon, hence the owning handle; the image list itself is
        // only read.
        CIconHandle icon(ImageList_GetIcon(captionImages, 0, ILD_NORMAL));
        Enter(bar, icon.Get(), {1132});
    }
    CIconHandle notepad(ExecutableIcon(SystemFolderFile(L"notepad.exe")));
    Enter(bar, notepad.Get(), {44933});
    {
        CIconHandle wordpad(ExecutableIcon(ProgramFilesFile(L"\\Windows NT\\Accessories\\wordpad.exe")));
        Enter(bar, wordpad ? wordpad.Get() : notepad.Get(), {44934});
    }
    shellIcons(24, {57670});
    shellIcons(4, {32917, 32918, 33205, 33208, 32919});
    shellIcons(271, {33204, 44993});
    shellIcons(151, {32920, 32920, 33209});
    shellIcons(133, {33100});
    Enter(bar, notepad.Get(), {33101});
    shellIcons(16747, {33202, 33203});
    shellIcons(270, {44932});
    {
        // Requested at the small icon size, unlike the shell icons, which are loaded at the large
        // one.
        CIconHandle app(static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kAppIconResource),
                                                      IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                      GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR)));
        Enter(bar, app.Get(), {32921});
    }
    shellIcons(5, {32205});
    shellIcons(240, {32204});
}
