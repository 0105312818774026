/*
 * Lets tests set up and inspect INI files as raw bytes, without going through the settings code.
 * Sandbox makes its root folder on construction and hands out subfolders through Dir, while
 * RemoveTree does the clearing at both ends. Utf16File and MarkedText are the two directions of
 * one format, the mark FF FE followed by little-endian UTF-16, which WriteBytes and ReadBytes
 * carry to and from disk unchanged.
 */
#pragma once
// A private folder tree under the temporary folder for the settings tests,
// removed again afterwards, plus byte-level file helpers.
#include <windows.h>

#include <optional>
#include <string>

namespace settings_test {

inline std::wstring TempRoot() {
    wchar_t buf[MAX_PATH + 1] = {};
    DWORD n = GetTempPathW(MAX_PATH + 1, buf);
    // The path ends in a backslash, so callers append a name directly.
    return std::wstring(buf, n);
}

inline void RemoveTree(const std::wstring& path) {
    DWORD attr = GetFileAttributesW(path.c_str());
    if (attr == INVALID_FILE_ATTRIBUTES) return;
    // Windows refuses to delete a read-only file, and some location cases leave one behind.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!(attr & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileW(path.c_str());
        return;
    }
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = fd.cFileName;
            // Following these two entries would recurse into the same folder again or climb out of
            // the tree.
            if (name != L"." && name != L"..") RemoveTree(path + L"\\" + name);
        } while (FindNextFileW(h, &fd));
        // The search handle must be closed before the folder is removed, and the folder must be
        // empty by then, hence children first.
        FindClose(h);
    }
    RemoveDirectoryW(path.c_str());
}

class Sandbox {
public:
    Sandbox() {
        static int counter = 0;
        // Process id and counter keep parallel runs and several sandboxes in one process apart:
        // the first in process 1234 ends in 1234_1.
        root_ = TempRoot() + L"mnemora_settings_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                std::to_wstring(++counter);
        // Process ids are reused, so a run that was cut short may have left a tree of this name.
        RemoveTree(root_);
        CreateDirectoryW(root_.c_str(), nullptr);
    }
    ~Sandbox() { RemoveTree(root_); }
    // A copy would share the root, and the first one destroyed would delete it under the other.
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    // Creates the folder (and its parents inside the sandbox) and returns its path.
    std::wstring Dir(const std::wstring& rel) const {
        std::wstring path = root_;
        size_t start = 0;
        while (start <= rel.size()) {
            size_t end = rel.find(L'\\', start);
            if (end == std::wstring::npos) end = rel.size();
            path += L"\\" + rel.substr(start, end - start);
            // CreateDirectoryW makes one level only, so Temp\Run takes two calls. It fails on a
            // level that already exists, which does no harm here.
            CreateDirectoryW(path.c_str(), nullptr);
            start = end + 1;
        }
        return path;
    }
    const std::wstring& Root() const { return root_; }

private:
    std::wstring root_;
};

inline bool WriteBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD wrote = 0;
    bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) && wrote == bytes.size();
    CloseHandle(h);
    return ok;
}

inline std::optional<std::string> ReadBytes(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string out;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
    CloseHandle(h);
    return out;
}

inline std::string Utf16File(const std::wstring& text) {
    std::string out("\xFF\xFE", 2);
    out.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    return out;
}

// The UTF-16 text after the mark, or nullopt when the mark is missing.
inline std::optional<std::wstring> MarkedText(const std::string& bytes) {
    if (bytes.size() < 2 || bytes.compare(0, 2, "\xFF\xFE", 2) != 0) return std::nullopt;
    // An odd last byte is dropped: 7 bytes leave 5 after the mark, giving 2 characters.
    std::wstring text((bytes.size() - 2) / 2, L'\0');
    memcpy(text.data(), bytes.data() + 2, text.size() * 2);
    return text;
}

inline bool IsFile(const std::wstring& path) {
    DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

inline bool SamePath(const std::wstring& a, const std::wstring& b) { return lstrcmpiW(a.c_str(), b.c_str()) == 0; }

inline std::string Narrow(const std::wstring& s) {
    // Passing the length keeps the terminator out of the count, so out is exactly n bytes; an
    // empty string gives 0 and an empty result.
    int n = WideCharToMultiByte(CP_UTF8, 0, s.c_str(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s.c_str(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace settings_test
