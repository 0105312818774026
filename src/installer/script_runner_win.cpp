#include "installer/script_runner_win.h"

#include <windows.h>
#include <objbase.h>
#include <sddl.h>

#include "framework/launcher_win.h"
#include "framework/wstr_win.h"

namespace {

std::wstring SystemFolder() {
    wchar_t buf[MAX_PATH];
    const UINT n = GetSystemDirectoryW(buf, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(buf, n) : std::wstring();
}

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
    if (!folder.empty() && folder.back() == L'\\') return folder + name;
    return folder + L"\\" + name;
}

std::wstring RandomName() {
    GUID g{};
    if (FAILED(CoCreateGuid(&g))) return {};
    wchar_t buf[40];
    wsprintfW(buf, L"Mnemora-%08lx%04x%04x%02x%02x%02x%02x", static_cast<unsigned long>(g.Data1), g.Data2,
              g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3]);
    return buf;
}

}  // namespace

std::wstring CreatePrivateFolder(const std::wstring& parent, bool adminsOnly) {
    // Protected from inherited entries; full access for administrators and the system only.
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (adminsOnly && !ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)",
                                                                            SDDL_REVISION_1, &sd, nullptr))
        return {};
    SECURITY_ATTRIBUTES sa{sizeof(sa), sd, FALSE};
    struct Free {
        PSECURITY_DESCRIPTOR sd;
        ~Free() {
            if (sd) LocalFree(sd);
        }
    } freeSd{sd};
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::wstring name = RandomName();
        if (name.empty()) return {};
        const std::wstring path = Join(parent, name);
        if (CreateDirectoryW(path.c_str(), adminsOnly ? &sa : nullptr)) return path;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
    }
    return {};
}

bool IsPrivateFolderName(std::u16string_view name) {
    constexpr std::u16string_view prefix = u"Mnemora-";
    if (name.size() != prefix.size() + 24 || name.substr(0, prefix.size()) != prefix) return false;
    for (char16_t c : name.substr(prefix.size()))
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
    return true;
}

bool ToOemExactly(const std::u16string& text, std::string& out) {
    out.clear();
    if (text.empty()) return true;
    const UINT cp = GetOEMCP();
    // UTF-8 carries every character; the no-best-fit flag is not allowed with it.
    const DWORD flags = cp == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* used = cp == CP_UTF8 ? nullptr : &usedDefault;
    const int size = static_cast<int>(text.size());
    const int n = WideCharToMultiByte(cp, flags, W(text.c_str()), size, nullptr, 0, nullptr, used);
    if (n <= 0 || usedDefault) return false;
    out.resize(static_cast<size_t>(n));
    const int m = WideCharToMultiByte(cp, flags, W(text.c_str()), size, out.data(), n, nullptr, used);
    // Read back as cmd will read it: anything but the same text could name another file.
    std::wstring back(static_cast<size_t>(size) + 1, L'\0');
    const int k = m == n && !usedDefault
                      ? MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, out.data(), n, back.data(), size + 1)
                      : 0;
    if (k != size || back.compare(0, static_cast<size_t>(k), W(text.c_str()), static_cast<size_t>(size)) != 0) {
        out.clear();
        return false;
    }
    return true;
}

bool WriteAndStartScript(const std::wstring& folder, const std::wstring& fileName, const std::u16string& text) {
    std::string bytes;
    if (text.empty() || !ToOemExactly(text, bytes)) return false;
    const std::wstring sys = SystemFolder();
    if (sys.empty()) return false;
    const std::wstring path = Join(folder, fileName);
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    const BOOL closed = CloseHandle(f);
    if (!ok || !closed || written != bytes.size()) {
        DeleteFileW(path.c_str());
        return false;
    }
    LaunchRecord r;
    r.api = LaunchRecord::Api::Process;
    r.file = Join(sys, L"cmd.exe");
    r.parameters = L"/d /v:off /c \"" + fileName + L"\"";
    r.folder = folder;
    r.show = SW_HIDE;
    return Launcher().Start(r);
}
