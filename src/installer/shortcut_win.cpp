/*
 * Writes and reads shell shortcuts through one COM object with two interfaces: IShellLinkW holds
 * the target and its settings, IPersistFile saves or loads them as a file. Both public functions
 * declare the COM scope before the interface pointers, so the pointers are destroyed before
 * CoUninitialize runs.
 */
#include "installer/shortcut_win.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include "hwinfo/com_ref_win.h"

namespace {

// COM for this call, whatever the thread had.
class CComScope {
public:
    // S_FALSE (COM already started on this thread) counts as success and needs its own
    // CoUninitialize. RPC_E_CHANGED_MODE is a failure that must not be balanced, though COM stays
    // usable in the thread's other mode.
    CComScope() : ok_(SUCCEEDED(CoInitialize(nullptr))) {}
    ~CComScope() {
        if (ok_) CoUninitialize();
    }
    CComScope(const CComScope&) = delete;
    CComScope& operator=(const CComScope&) = delete;

private:
    bool ok_;
};

bool MakeLink(CComRef<IShellLinkW>& link, CComRef<IPersistFile>& file) {
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(link.Put()))))
        return false;
    return SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Put())));
}

}  // namespace

bool CreateShortcut(const std::wstring& target, const std::wstring& linkFile, const std::wstring& folder,
                    const std::wstring& arguments, int iconIndex) {
    CComScope com;
    CComRef<IShellLinkW> link;
    CComRef<IPersistFile> file;
    if (!MakeLink(link, file)) return false;
    if (FAILED(link->SetPath(target.c_str())) || FAILED(link->SetWorkingDirectory(folder.c_str())) ||
        FAILED(link->SetArguments(arguments.c_str())) || FAILED(link->SetIconLocation(target.c_str(), iconIndex)))
        return false;
    return SUCCEEDED(file->Save(linkFile.c_str(), TRUE));
}

std::wstring LinkTarget(const std::wstring& linkFile) {
    CComScope com;
    CComRef<IShellLinkW> link;
    CComRef<IPersistFile> file;
    if (!MakeLink(link, file)) return {};
    if (FAILED(file->Load(linkFile.c_str(), 0))) return {};
    // The item list keeps every character of the target; the stored path
    // text may have lost those outside the ANSI code page.
    wchar_t path[MAX_PATH] = {};
    PIDLIST_ABSOLUTE items = nullptr;
    if (SUCCEEDED(link->GetIDList(&items)) && items) {
        const bool ok = SHGetPathFromIDListW(items, path) && path[0];
        CoTaskMemFree(items);
        if (ok) return path;
    }
    // Compared with S_OK because S_FALSE, the answer when the link holds no path, would pass
    // SUCCEEDED.
    if (link->GetPath(path, MAX_PATH, nullptr, SLGP_UNCPRIORITY) != S_OK) return {};
    return path;
}
