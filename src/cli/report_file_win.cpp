/*
 * Turns a path argument into a full file path and puts the report there in one step.
 * ResolveReportPath has to run first, because the folder check and the write both cut the folder
 * out of the full path at its last separator. WriteReportFile checks the folder again, fills and
 * flushes a temporary file, closes it and renames it over the target. A failure after the
 * temporary file was created deletes it again.
 */
#include "cli/report_file_win.h"

#include <windows.h>

#include <vector>

#include "framework/file_io_win.h"

namespace {

// Keeps the trailing separator: a file in a drive's root gives "C:\", not "C:", which would mean
// the current folder of that drive.
std::wstring FolderOf(const std::wstring& fullPath) {
    const size_t slash = fullPath.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : fullPath.substr(0, slash + 1);
}

bool IsFolder(const std::wstring& path) {
    const DWORD attrs = GetFileAttributesW(path.c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::wstring ResolveReportPath(const std::wstring& path) {
    if (path.empty()) return {};
    const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return {};
    std::vector<wchar_t> buf(n + 1);
    const DWORD m = GetFullPathNameW(path.c_str(), n + 1, buf.data(), nullptr);
    // On success the count leaves out the terminating null; a larger m is the size that would have
    // been needed, so buf holds no path then.
    if (m == 0 || m > n) return {};
    std::wstring full(buf.data(), m);
    if (full.back() == L'\\' || full.back() == L'/' || IsFolder(full)) return {};
    return full;
}

bool ReportFolderExists(const std::wstring& fullPath) {
    const std::wstring folder = FolderOf(fullPath);
    return !folder.empty() && IsFolder(folder);
}

ReportFileResult WriteReportFile(const std::wstring& fullPath, std::string_view bytes) {
    if (!ReportFolderExists(fullPath)) return ReportFileResult::NoFolder;
    // Windows refuses to replace a read-only file; not every file system
    // layer does, so the rule is ours.
    const DWORD attrs = GetFileAttributesW(fullPath.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY)) return ReportFileResult::Failed;
    // A name of our own beside the target: same volume, so the move is a rename.
    const std::wstring temp = fullPath + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    {
        // CREATE_NEW fails when the name is taken, and that return deletes nothing, since the file
        // found there was not created here.
        CFileHandle file(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.Valid()) return ReportFileResult::Failed;
        bool ok = true;
        const char* p = bytes.data();
        size_t left = bytes.size();
        while (ok && left > 0) {
            // WriteFile takes a 32-bit length, so the bytes go out in pieces of 64 KiB: 150000
            // bytes as 65536, 65536 and 18928. An empty report skips the loop and still gives a
            // file.
            const DWORD chunk = left > 0x10000 ? 0x10000 : static_cast<DWORD>(left);
            DWORD written = 0;
            ok = WriteFile(file.Get(), p, chunk, &written, nullptr) && written == chunk;
            p += chunk;
            left -= chunk;
        }
        ok = ok && FlushFileBuffers(file.Get());
        // Close comes first in the test so that it also runs after a failed write; the handle
        // shares nothing, so an open one would block the delete.
        if (!file.Close() || !ok) {
            DeleteFileW(temp.c_str());
            return ReportFileResult::Failed;
        }
    }
    if (!MoveFileExW(temp.c_str(), fullPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temp.c_str());
        return ReportFileResult::Failed;
    }
    return ReportFileResult::Written;
}
