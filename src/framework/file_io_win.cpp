/*
 * Reads and writes whole files through CFileHandle, which closes the handle on every way out. Both
 * directions loop over chunks until the full length is done. On false, the buffer may be partly
 * filled or the file partly written.
 */
#include "framework/file_io_win.h"

#include <algorithm>

namespace {

constexpr DWORD kChunk = 1 << 20;

}  // namespace

// Forgets the handle even when closing fails, so the destructor does not close it again.
bool CFileHandle::Close() {
    if (!Valid()) return true;
    const bool ok = CloseHandle(h_) != FALSE;
    h_ = INVALID_HANDLE_VALUE;
    return ok;
}

bool IsExistingFile(std::u16string_view path) {
    // Copied because the view need not end in a terminator.
    const std::wstring p(reinterpret_cast<const wchar_t*>(path.data()), path.size());
    const DWORD a = p.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(p.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool ReadWholeFile(const std::wstring& path, std::vector<uint8_t>* bytes, FILETIME* lastWrite) {
    CFileHandle f(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f.Valid()) return false;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(f.Get(), &size) || size.QuadPart < 0 ||
        static_cast<unsigned long long>(size.QuadPart) > bytes->max_size())
        return false;
    if (lastWrite && !GetFileTime(f.Get(), nullptr, nullptr, lastWrite)) return false;
    bytes->assign(static_cast<size_t>(size.QuadPart), 0);
    size_t done = 0;
    while (done < bytes->size()) {
        const DWORD want = static_cast<DWORD>(std::min<size_t>(kChunk, bytes->size() - done));
        DWORD got = 0;
        // Zero bytes means the file ended before the size read earlier; without this check the
        // loop would never finish.
        if (!ReadFile(f.Get(), bytes->data() + done, want, &got, nullptr) || got == 0) return false;
        done += got;
    }
    return true;
}

bool WriteWholeFile(const std::wstring& path, std::span<const uint8_t> bytes) {
    CFileHandle f(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f.Valid()) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const DWORD want = static_cast<DWORD>(std::min<size_t>(kChunk, bytes.size() - done));
        DWORD put = 0;
        if (!WriteFile(f.Get(), bytes.data() + done, want, &put, nullptr) || put != want) return false;
        done += put;
    }
    // Closed explicitly, since the destructor would drop a failure.
    return f.Close();
}
