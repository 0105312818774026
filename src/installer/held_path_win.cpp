/*
 * Walks a folder path from the drive root down, opening each part, creating it if missing, and
 * keeping its handle. A parent is checked and held before its child is touched, so the path above
 * cannot be swapped during the walk. Any failure drops all handles taken so far.
 */
#include "installer/held_path_win.h"

#include <memory>

namespace {

// Listing access makes the share mode count: a handle with attribute access
// alone does not stop a rename.
HANDLE OpenPart(const std::wstring& path) {
    // Backup semantics are needed to open a folder at all. The reparse flag opens a link itself
    // and not its target, so IsPlainFolder sees the link's attributes.
    return CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

bool IsPlainFolder(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

}  // namespace

bool CHeldPath::Hold(const std::wstring& folder) {
    parts_.clear();
    // Takes drive paths with something below the root; "C:\" alone and UNC paths are refused.
    if (folder.size() < 4 || folder[1] != L':' || folder[2] != L'\\') return false;
    size_t at = 3;
    while (at < folder.size()) {
        size_t slash = folder.find(L'\\', at);
        if (slash == std::wstring::npos) slash = folder.size();
        // An empty part, as in "C:\a\\b", is refused. One trailing backslash is accepted, because
        // the loop ends there.
        if (slash == at) return parts_.clear(), false;
        // Each part is the whole path so far: "C:\a\b" gives "C:\a", then "C:\a\b".
        const std::wstring part = folder.substr(0, slash);
        HANDLE h = OpenPart(part);
        if (h == INVALID_HANDLE_VALUE && (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND)) {
            // Made inside a parent that is held and no link: it lands where it should.
            if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
                return parts_.clear(), false;
            h = OpenPart(part);
        }
        // Also after a creation the part is checked, since another process may have made it first.
        auto held = std::make_unique<CFileHandle>(h);
        if (!held->Valid() || !IsPlainFolder(held->Get())) return parts_.clear(), false;
        parts_.push_back(std::move(held));
        at = slash + 1;
    }
    return !parts_.empty();
}

bool CHeldPath::IsPlainOrAbsent(const std::wstring& file) const {
    const DWORD a = GetFileAttributesW(file.c_str());
    // Other errors, such as denied access, count as no.
    if (a == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_FILE_NOT_FOUND;
    return (a & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0;
}
