/*
 * Path and file helpers for the installer: joining and resolving folders, creating them, testing
 * whether a file can be replaced, and writing small files whole. EnsureUtf16Ini builds on
 * WriteWholeFile, and IsFileFree on FileKind. Failures come back as return values; nothing here
 * shows a message.
 */
#include "installer/install_files_win.h"

#include <ole2.h>

#include <vector>

#include "framework/file_io_win.h"
#include "framework/wstr_win.h"
#include "installer/install_rules.h"

// Avoids a doubled backslash after a drive root: "C:\" and "a" give "C:\a".
std::wstring JoinFolder(const std::wstring& folder, const std::wstring& name) {
    if (!folder.empty() && folder.back() == L'\\') return folder + name;
    return folder + L"\\" + name;
}

// Returns how many folders were really made; 0 can mean that all existed or that none could be
// created. A failed level does not stop the walk, since existing folders and the drive itself fail
// too.
int CreateAllDirectories(const std::wstring& path) {
    OleInitialize(nullptr);
    std::wstring copy = path;
    for (auto& c : copy)
        if (c == L'/') c = L'\\';
    int created = 0;
    // Skip the UNC prefix: "\\server" and "\\server\share" are no folders to create.
    size_t from = 0;
    if (copy.rfind(L"\\\\", 0) == 0) {
        const size_t server = copy.find(L'\\', 2);
        // For "\\srv\share\a\b" this is the backslash after share, at 11. The search then starts
        // at 12, so the first folder tried is "\\srv\share\a".
        from = server == std::wstring::npos ? copy.size() : copy.find(L'\\', server + 1);
        if (from == std::wstring::npos) from = copy.size();
    }
    for (size_t pos = copy.find(L'\\', from + 1); pos != std::wstring::npos; pos = copy.find(L'\\', pos + 1))
        if (CreateDirectoryW(copy.substr(0, pos).c_str(), nullptr)) ++created;
    // The loop stops at backslashes, so the last part is made here. With a trailing backslash it
    // exists by now and is not counted twice.
    if (CreateDirectoryW(copy.c_str(), nullptr)) ++created;
    return created;
}

// 0 is absent, 1 a file, 2 a folder, and -1 means the attributes could not be read for another
// reason.
int FileKind(const std::wstring& path) {
    const DWORD attr = GetFileAttributesW(path.c_str());
    if (attr == INVALID_FILE_ATTRIBUTES) {
        const DWORD err = GetLastError();
        return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? 0 : -1;
    }
    return (attr & FILE_ATTRIBUTE_DIRECTORY) ? 2 : 1;
}

// Tests by opening the file for writing, without changing its content. Anything FileKind does not
// call a file counts as free.
bool IsFileFree(const std::wstring& path) {
    if (FileKind(path) != 1) return true;
    // A read-only file would refuse the open below. The attributes are not put back afterwards.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    CFileHandle f(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                        nullptr));
    if (f.Valid()) return true;
    const DWORD err = GetLastError();
    // The file may have vanished since FileKind looked; then nothing is in the way.
    return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
}

std::wstring ResolveInstallFolder(const std::wstring& typed) {
    // Only the forms a user means as a full folder; GetFullPathNameW would make
    // anything else relative to the current folder.
    const std::u16string collapsed = CollapseFolderSeparators(Us(typed));
    if (!IsAcceptableInstallFolder(collapsed)) return {};
    const std::wstring in = Ws(collapsed);
    // With no buffer the call returns the size including the terminator, 5 for "C:\a"; the second
    // call returns the length without it, 4. A larger result means the buffer was too small.
    const DWORD n = GetFullPathNameW(in.c_str(), 0, nullptr, nullptr);
    if (n == 0) return {};
    std::vector<wchar_t> buf(n + 1);
    const DWORD m = GetFullPathNameW(in.c_str(), n + 1, buf.data(), nullptr);
    if (m == 0 || m > n) return {};
    const std::u16string full = CollapseFolderSeparators(Us(std::wstring_view(buf.data(), m)));
    // Checked again because resolving can change the path, for instance where it contains "..".
    return IsAcceptableInstallFolder(full) ? Ws(full) : std::wstring();
}

bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
    CFileHandle f(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f.Valid()) return false;
    DWORD wrote = 0;
    const bool ok = WriteFile(f.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) &&
                    wrote == bytes.size();
    // Close comes first so that it runs even after a failed write, and its own failure counts as
    // well.
    return f.Close() && ok;
}

// The Windows INI functions write Unicode into a file only if it already starts with the UTF-16
// mark. A missing file is created with just the mark; one in the ANSI code page is converted and
// rewritten.
bool EnsureUtf16Ini(const std::wstring& path) {
    std::string content;
    {
        // The inner block closes this handle before the rewrite, which opens the file without
        // sharing and would otherwise fail.
        CFileHandle f(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!f.Valid()) {
            const DWORD err = GetLastError();
            if (err != ERROR_FILE_NOT_FOUND) return false;
            return WriteWholeFile(path, "\xFF\xFE");
        }
        LARGE_INTEGER size{};
        // The limit also keeps the size within the DWORD and int casts below.
        if (!GetFileSizeEx(f.Get(), &size) || size.QuadPart > 16 * 1024 * 1024) return false;
        content.resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        if (!content.empty() &&
            (!ReadFile(f.Get(), content.data(), static_cast<DWORD>(content.size()), &got, nullptr) ||
             got != content.size()))
            return false;
    }
    // The casts matter where char is signed: there the byte 0xFF would compare as -1.
    if (content.size() >= 2 && static_cast<unsigned char>(content[0]) == 0xFF &&
        static_cast<unsigned char>(content[1]) == 0xFE)
        return true;
    std::wstring text;
    if (!content.empty()) {
        // With an explicit length no terminator is counted or written. The three bytes "[a]"
        // become three characters, so the new file has 2 + 6 = 8 bytes.
        const int n = MultiByteToWideChar(CP_ACP, 0, content.data(), static_cast<int>(content.size()), nullptr, 0);
        if (n <= 0) return false;
        text.resize(static_cast<size_t>(n));
        MultiByteToWideChar(CP_ACP, 0, content.data(), static_cast<int>(content.size()), text.data(), n);
    }
    std::string bytes = "\xFF\xFE";
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    return WriteWholeFile(path, bytes);
}
