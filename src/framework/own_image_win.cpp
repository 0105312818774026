/*
 * Reads a file through one handle that stays open, and writes its bytes out again as a new file.
 * CopyTo joins the two halves: ReadAll takes the whole file into memory first, so the target is
 * not touched until the source has been read completely. A hold puts its image into one
 * process-wide pointer and puts the former one back when it ends, so holds may nest but have to
 * end in reverse order.
 */
#include "framework/own_image_win.h"

namespace {

// An exe can be many megabytes but never near 4 GB.
constexpr LONGLONG kMaxImage = 0x7FFFFFFF;

bool SamePathText(const std::wstring& a, const std::wstring& b) { return lstrcmpiW(a.c_str(), b.c_str()) == 0; }

}  // namespace

COwnImage::COwnImage(const std::wstring& path)
    : file_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr)),
      path_(path) {}

bool COwnImage::ReadAll(std::string& out) const {
    out.clear();
    LARGE_INTEGER size{};
    if (!IsOpen() || !GetFileSizeEx(file_.Get(), &size) || size.QuadPart <= 0 || size.QuadPart > kMaxImage)
        return false;
    // The handle's position stays where the last read ended, so each call goes back to the start;
    // a second ReadAll would otherwise find nothing left.
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file_.Get(), start, nullptr, FILE_BEGIN)) return false;
    out.resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (done < out.size()) {
        DWORD n = 0;
        // At most 1 MiB a call: 2.5 MiB is read in steps of 1, 1 and 0.5 MiB.
        const DWORD want = static_cast<DWORD>(out.size() - done < 1u << 20 ? out.size() - done : 1u << 20);
        // Success with no bytes means the file ended early; without that test the loop would never
        // finish.
        if (!ReadFile(file_.Get(), out.data() + done, want, &n, nullptr) || n == 0) {
            out.clear();
            return false;
        }
        done += n;
    }
    return true;
}

bool COwnImage::CopyTo(const std::wstring& target, bool replace) const {
    std::string bytes;
    return ReadAll(bytes) && WriteNewFile(target, bytes, replace);
}

bool WriteNewFile(const std::wstring& target, std::string_view bytes, bool replace) {
    CFileHandle f(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, replace ? CREATE_ALWAYS : CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f.Valid()) return false;
    size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(bytes.size() - done < 1u << 20 ? bytes.size() - done : 1u << 20);
        ok = WriteFile(f.Get(), bytes.data() + done, want, &n, nullptr) && n == want;
        done += n;
    }
    ok = ok && FlushFileBuffers(f.Get());
    // Close stands first so that it runs after a failed write too: the handle shares nothing, and
    // DeleteFileW would fail while it is open.
    ok = f.Close() && ok;
    if (!ok) DeleteFileW(target.c_str());
    return ok;
}

namespace {

const COwnImage* g_held = nullptr;

}  // namespace

COwnImageHold::COwnImageHold(const std::wstring& path) : image_(path), previous_(g_held) { g_held = &image_; }

COwnImageHold::~COwnImageHold() { g_held = previous_; }

// Compares the path's text without regard to case; another spelling of the same file, such as a
// relative path, does not match.
const COwnImage* HeldOwnImage(const std::wstring& path) {
    return g_held && SamePathText(g_held->Path(), path) ? g_held : nullptr;
}
