/*
 * Picks a target for the text once, in the constructor, and then writes in the form that target
 * needs. A redirected standard handle gets UTF-8 bytes; otherwise the parent's console is
 * attached, opened and given UTF-16. With neither, the text is dropped and the write counts as
 * done. Only the console handle opened here is closed again, as the standard handle belongs to the
 * process.
 */
#include "cli/console_out_win.h"

#include "cli/json_writer.h"
#include "framework/wstr_win.h"

namespace {

// A console and the NUL device are character devices, so they fail this test and the constructor
// goes on to the parent's console.
bool IsFileOrPipe(HANDLE h) {
    if (!h || h == INVALID_HANDLE_VALUE) return false;
    const DWORD type = GetFileType(h);
    return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

// Several writers (output and error) share the one console.
bool AttachParentConsoleOnce() {
    // A process can be attached to one console only, and a second attempt fails with access
    // denied. That error therefore means a console is already there and counts as attached.
    static const bool attached = AttachConsole(ATTACH_PARENT_PROCESS) != FALSE || GetLastError() == ERROR_ACCESS_DENIED;
    return attached;
}

bool WriteAll(HANDLE h, const char* data, size_t size) {
    while (size > 0) {
        const DWORD chunk = size > 0x10000 ? 0x10000 : static_cast<DWORD>(size);
        DWORD written = 0;
        // A pipe may take less than the chunk, so the loop goes on from what was written. Zero
        // bytes count as failure, or the loop would not end.
        if (!WriteFile(h, data, chunk, &written, nullptr) || written == 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

std::u16string FromUtf8(std::string_view bytes) {
    if (bytes.empty()) return {};
    // The first call only measures and the second converts. An empty input has to leave earlier,
    // because the function treats a length of 0 as an error.
    const int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), w.data(), n);
    return Us(w);
}

}  // namespace

CConsoleOut::CConsoleOut(Stream stream) {
    const HANDLE std = GetStdHandle(stream == Stream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (IsFileOrPipe(std)) {
        target_ = Target::Redirected;
        handle_ = std;
        return;
    }
    if (!AttachParentConsoleOnce()) return;
    handle_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) {
        handle_ = nullptr;
        return;
    }
    ownsHandle_ = true;
    target_ = Target::ParentConsole;
}

CConsoleOut::~CConsoleOut() {
    if (ownsHandle_) CloseHandle(handle_);
}

bool CConsoleOut::Write(std::u16string_view text) {
    switch (target_) {
    case Target::None: return true;
    case Target::Redirected: {
        const std::string bytes = Utf8(text);
        return WriteAll(handle_, bytes.data(), bytes.size());
    }
    case Target::ParentConsole:
        while (!text.empty()) {
            // Counted in UTF-16 units: a text of 20,000 goes out as 8192, 8192 and 3616.
            const DWORD chunk = text.size() > 8192 ? 8192 : static_cast<DWORD>(text.size());
            DWORD written = 0;
            if (!WriteConsoleW(handle_, W(text.data()), chunk, &written, nullptr) || written == 0) return false;
            text.remove_prefix(written);
        }
        return true;
    }
    return false;
}

bool CConsoleOut::WriteUtf8(std::string_view bytes) {
    if (target_ == Target::Redirected) return WriteAll(handle_, bytes.data(), bytes.size());
    return Write(FromUtf8(bytes));
}
