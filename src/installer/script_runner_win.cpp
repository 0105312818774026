/*
 * Creates randomly named private folders and runs cmd scripts from a given folder.
 * CreatePrivateFolder and CreateHeldPrivateFolder share the naming and try up to eight names when
 * one is taken; the second also hands the folder back open, so it cannot be renamed while the
 * caller keeps the handle. WriteAndStartScript converts the text with ToOemExactly, writes it to a
 * new file and passes cmd.exe to the launcher. Failure comes back as an empty path or false.
 */
#include "installer/script_runner_win.h"

#include <windows.h>
#include <objbase.h>
#include <sddl.h>
#include <winternl.h>

#include "framework/launcher_win.h"
#include "framework/wstr_win.h"

namespace {

std::wstring SystemFolder() {
    wchar_t buf[MAX_PATH];
    const UINT n = GetSystemDirectoryW(buf, MAX_PATH);
    // A result of MAX_PATH or more is the size needed, not a length; it gives an empty path, as
    // does 0.
    return n > 0 && n < MAX_PATH ? std::wstring(buf, n) : std::wstring();
}

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
    // A drive root already ends in a backslash: "C:\" and "a" give "C:\a", not a doubled
    // separator.
    if (!folder.empty() && folder.back() == L'\\') return folder + name;
    return folder + L"\\" + name;
}

std::wstring RandomName() {
    GUID g{};
    if (FAILED(CoCreateGuid(&g))) return {};
    wchar_t buf[40];
    // Eight characters of prefix and 24 hex digits make 32, which with the terminator fits the 40
    // of buf.
    wsprintfW(buf, L"Mnemora-%08lx%04x%04x%02x%02x%02x%02x", static_cast<unsigned long>(g.Data1), g.Data2,
              g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3]);
    return buf;
}

}  // namespace

namespace {

// Protected from inherited entries; full access for administrators and the system only.
constexpr wchar_t kAdminsOnly[] = L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";

// Owns the descriptor that the conversion allocates and frees it with LocalFree; copying is ruled
// out because two owners would free it twice.
class CSecurityDescriptor {
public:
    explicit CSecurityDescriptor(bool adminsOnly) {
        // No descriptor is needed here: sd_ stays null and ok_ true, and the new folder gets the
        // default security of its parent.
        if (!adminsOnly) return;
        ok_ = ConvertStringSecurityDescriptorToSecurityDescriptorW(kAdminsOnly, SDDL_REVISION_1, &sd_, nullptr) != FALSE;
    }
    ~CSecurityDescriptor() {
        if (sd_) LocalFree(sd_);
    }
    CSecurityDescriptor(const CSecurityDescriptor&) = delete;
    CSecurityDescriptor& operator=(const CSecurityDescriptor&) = delete;
    bool Ok() const { return ok_; }
    PSECURITY_DESCRIPTOR Get() const { return sd_; }

private:
    PSECURITY_DESCRIPTOR sd_ = nullptr;
    bool ok_ = true;
};

using NtCreateFileFn = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER,
                                        ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);

constexpr NTSTATUS kNameCollision = static_cast<NTSTATUS>(0xC0000035L);  // STATUS_OBJECT_NAME_COLLISION
// kFileCreate makes the call fail when the name exists instead of opening what is there; the retry
// in CreateHeldPrivateFolder depends on it. kSynchronousIo needs the SYNCHRONIZE access requested
// below.
constexpr ULONG kFileCreate = 2, kDirectoryFile = 0x1, kSynchronousIo = 0x20, kOpenReparsePoint = 0x200000;

// Creates the folder and opens it in one step, so no other process can put
// its own folder under that name between the two.
NTSTATUS CreateAndOpenFolder(const std::wstring& path, PSECURITY_DESCRIPTOR sd, HANDLE* out) {
    *out = nullptr;
    // Only drive-rooted paths have a plain native form.
    if (path.size() < 3 || path[1] != L':' || path[2] != L'\\') return static_cast<NTSTATUS>(0xC0000033L);
    // Looked up in ntdll at run time and kept, so the search is done once.
    static const auto create = reinterpret_cast<NtCreateFileFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtCreateFile")));
    if (!create) return static_cast<NTSTATUS>(0xC0000002L);
    std::wstring native = L"\\??\\" + path;
    UNICODE_STRING name;
    name.Buffer = native.data();
    name.Length = static_cast<USHORT>(native.size() * sizeof(wchar_t));
    name.MaximumLength = name.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, nullptr, sd);
    IO_STATUS_BLOCK io{};
    // No share-delete: neither the folder nor anything above it can be renamed while this is open.
    return create(out, FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, &attributes, &io,
                  nullptr, FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_WRITE, kFileCreate,
                  kDirectoryFile | kSynchronousIo | kOpenReparsePoint, nullptr, 0);
}

}  // namespace

std::wstring CreatePrivateFolder(const std::wstring& parent, bool adminsOnly) {
    const CSecurityDescriptor sd(adminsOnly);
    if (!sd.Ok()) return {};
    SECURITY_ATTRIBUTES sa{sizeof(sa), sd.Get(), FALSE};
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::wstring name = RandomName();
        if (name.empty()) return {};
        const std::wstring path = Join(parent, name);
        if (CreateDirectoryW(path.c_str(), adminsOnly ? &sa : nullptr)) return path;
        // Only a taken name is worth another try; with a missing parent or no access a new name
        // would fail too.
        if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
    }
    return {};
}

std::wstring CreateHeldPrivateFolder(const std::wstring& parent, bool adminsOnly, CFileHandle& held) {
    // Closed first, so on failure the caller does not keep a handle to an earlier folder.
    held.Close();
    const CSecurityDescriptor sd(adminsOnly);
    if (!sd.Ok()) return {};
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::wstring name = RandomName();
        if (name.empty()) return {};
        const std::wstring path = Join(parent, name);
        HANDLE h = nullptr;
        const NTSTATUS status = CreateAndOpenFolder(path, sd.Get(), &h);
        // An NTSTATUS of zero or above is success; errors have the top bit set and are negative.
        // The handle then belongs to held.
        if (status >= 0) {
            held.Reset(h);
            return path;
        }
        if (status != kNameCollision) return {};
    }
    return {};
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
    // The first pass only measures. A character the code page lacks sets usedDefault, and the text
    // is refused rather than written with a substitute.
    const int n = WideCharToMultiByte(cp, flags, W(text.c_str()), size, nullptr, 0, nullptr, used);
    if (n <= 0 || usedDefault) return false;
    out.resize(static_cast<size_t>(n));
    const int m = WideCharToMultiByte(cp, flags, W(text.c_str()), size, out.data(), n, nullptr, used);
    // Read back as cmd will read it: anything but the same text could name another file.
    std::wstring back(static_cast<size_t>(size) + 1, L'\0');
    // Zero marks a failed conversion; it cannot equal size, since an empty text returned earlier.
    const int k = m == n && !usedDefault
                      ? MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, out.data(), n, back.data(), size + 1)
                      : 0;
    if (k != size || back.compare(0, static_cast<size_t>(k), W(text.c_str()), static_cast<size_t>(size)) != 0) {
        // Emptied, so a refused text leaves no half-usable bytes with the caller.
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
    // CREATE_NEW refuses an existing file, so a script already there is not overwritten, and share
    // mode 0 keeps others out while it is written.
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    // Closed before the start, because cmd could not open the file while this handle excludes
    // others.
    const BOOL closed = CloseHandle(f);
    // A short write counts as failure, and the partial script is deleted so that it cannot be run.
    if (!ok || !closed || written != bytes.size()) {
        DeleteFileW(path.c_str());
        return false;
    }
    LaunchRecord r;
    r.api = LaunchRecord::Api::Process;
    // The full path keeps a cmd.exe in the working folder or on the search path from being started
    // instead.
    r.file = Join(sys, L"cmd.exe");
    // /d skips AutoRun commands and /v:off keeps "!" literal. The script is named without its
    // folder, which works because r.folder is the working folder.
    r.parameters = L"/d /v:off /c \"" + fileName + L"\"";
    r.folder = folder;
    r.show = SW_HIDE;
    return Launcher().Start(r);
}
