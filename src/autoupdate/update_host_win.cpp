/*
 * Implements the update's system access with plain Win32 calls and holds the pointer through which
 * it is reached. Clipboard text is read in nested scopes: a session keeps the clipboard open, a
 * lock pins the memory block, and the text is copied out before either ends. UpdateHost returns
 * the system object unless SetUpdateHost put another in its place; that pointer has no lock and
 * owns nothing, so a replacement must outlive its use.
 */
#include "autoupdate/update_host_win.h"

#include <ctime>

#include "autoupdate/update_rules.h"
#include "framework/elevation_win.h"
#include "framework/wstr_win.h"

namespace {

class CClipboardSession {
public:
    // Opening fails while another window has the clipboard open; open_ makes the destructor close
    // only what was opened here.
    CClipboardSession() : open_(OpenClipboard(nullptr) != FALSE) {}
    ~CClipboardSession() {
        if (open_) CloseClipboard();
    }
    CClipboardSession(const CClipboardSession&) = delete;
    CClipboardSession& operator=(const CClipboardSession&) = delete;
    bool Open() const { return open_; }

private:
    bool open_;
};

class CGlobalLock {
public:
    explicit CGlobalLock(HANDLE h) : h_(h), p_(h ? GlobalLock(h) : nullptr) {}
    ~CGlobalLock() {
        if (p_) GlobalUnlock(h_);
    }
    CGlobalLock(const CGlobalLock&) = delete;
    CGlobalLock& operator=(const CGlobalLock&) = delete;
    const void* Get() const { return p_; }
    // The block's size bounds every read, whatever its content.
    size_t Size() const { return p_ ? GlobalSize(h_) : 0; }

private:
    HANDLE h_;
    void* p_;
};

std::optional<std::u16string> UnicodeText(HANDLE h) {
    CGlobalLock lock(h);
    if (!lock.Get()) return std::nullopt;
    // The text may lack a closing zero, so the scan also stops at the end of the block. The
    // division drops an odd byte: 7 bytes give 3 units.
    size_t units = (lock.Size() < kMaxClipboardBytes ? lock.Size() : kMaxClipboardBytes) / sizeof(char16_t);
    const auto* p = static_cast<const char16_t*>(lock.Get());
    size_t n = 0;
    while (n < units && p[n] != 0) ++n;
    return std::u16string(p, n);
}

std::optional<std::u16string> AnsiText(HANDLE h) {
    CGlobalLock lock(h);
    if (!lock.Get()) return std::nullopt;
    const size_t bytes = lock.Size() < kMaxClipboardBytes ? lock.Size() : kMaxClipboardBytes;
    const auto* p = static_cast<const char*>(lock.Get());
    size_t n = 0;
    while (n < bytes && p[n] != 0) ++n;
    // MultiByteToWideChar returns 0 for a length of 0, which would look like an error; empty text
    // is present, not absent.
    if (n == 0) return std::u16string();
    // The first call only measures, the second fills the buffer.
    const int w = MultiByteToWideChar(CP_ACP, 0, p, static_cast<int>(n), nullptr, 0);
    if (w <= 0) return std::nullopt;
    std::wstring out(static_cast<size_t>(w), L'\0');
    MultiByteToWideChar(CP_ACP, 0, p, static_cast<int>(n), out.data(), w);
    return Us(out);
}

class CSystemUpdateHost final : public IUpdateHost {
public:
    uint64_t NowSeconds() override { return static_cast<uint64_t>(std::time(nullptr)); }
    bool TimeZoneBias(long& bias) override {
        TIME_ZONE_INFORMATION tz{};
        const DWORD id = GetTimeZoneInformation(&tz);
        bias = tz.Bias;
        // A zone without daylight saving reports TIME_ZONE_ID_UNKNOWN and so gives false, although
        // bias has been set.
        return id == TIME_ZONE_ID_STANDARD || id == TIME_ZONE_ID_DAYLIGHT;
    }
    std::wstring TempFolder() override {
        wchar_t buf[MAX_PATH + 1];
        const DWORD n = GetTempPathW(MAX_PATH + 1, buf);
        // When the buffer is too small the call returns the size it needs, so a result above
        // MAX_PATH means buf holds no usable path.
        if (n == 0 || n > MAX_PATH) return {};
        std::wstring t(buf, n);
        if (t.back() != L'\\') t += L'\\';
        return t;
    }
    std::wstring ExePath() override {
        wchar_t buf[MAX_PATH];
        const DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
        // A path that was cut off returns MAX_PATH; it counts as unknown rather than being passed
        // on incomplete.
        return n > 0 && n < MAX_PATH ? std::wstring(buf, n) : std::wstring();
    }
    DWORD ClipboardSequence() override { return GetClipboardSequenceNumber(); }
    std::optional<std::u16string> ClipboardText() override {
        CClipboardSession clip;
        if (!clip.Open()) return std::nullopt;
        // The clipboard owns the handle: it is only locked and read, not freed, and the text is
        // copied before clip closes.
        if (IsClipboardFormatAvailable(CF_UNICODETEXT)) return UnicodeText(GetClipboardData(CF_UNICODETEXT));
        if (IsClipboardFormatAvailable(CF_TEXT)) return AnsiText(GetClipboardData(CF_TEXT));
        return std::nullopt;
    }
    bool RunsElevated() override { return RunsElevatedAboveShell(); }
    int Message(HWND owner, const std::wstring& text, const wchar_t* caption, UINT flags) override {
        return MessageBoxW(owner, text.c_str(), caption, flags);
    }
};

CSystemUpdateHost g_system;
IUpdateHost* g_host = &g_system;

}  // namespace

IUpdateHost& UpdateHost() { return *g_host; }
void SetUpdateHost(IUpdateHost* host) { g_host = host ? host : &g_system; }

std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}
