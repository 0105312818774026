/*
 * Puts the checked update on disk as a new file and then holds a read handle on it. Write starts
 * by discarding an earlier download, so one object has at most one file; folder_ is non-empty only
 * while there is a folder for Discard to remove.
 */
#include "autoupdate/update_download_win.h"

#include "installer/script_runner_win.h"

namespace {

std::wstring Join(const std::wstring& folder, const wchar_t* name) {
    if (!folder.empty() && folder.back() == L'\\') return folder + name;
    return folder + L"\\" + name;
}

bool WriteAll(HANDLE f, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t left = bytes.size() - done;
        // WriteFile takes a DWORD length, so the data goes out in pieces of at most 16 MiB: 40 MiB
        // becomes 16, 16 and 8.
        const DWORD chunk = left > (1u << 24) ? (1u << 24) : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(f, bytes.data() + done, chunk, &written, nullptr) || written != chunk) return false;
        done += chunk;
    }
    return FlushFileBuffers(f) != FALSE;
}

}  // namespace

bool FolderIsWritable(const std::wstring& folder) {
    if (folder.empty()) return false;
    // Only a name collision is worth another try; the attempt number keeps names apart within one
    // clock tick.
    for (int attempt = 0; attempt < 4; ++attempt) {
        wchar_t name[64];
        wsprintfW(name, L"Mnemora_write_probe_%08lx%04x.tmp", GetTickCount(), attempt);
        HANDLE f = CreateFileW(Join(folder, name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (f != INVALID_HANDLE_VALUE) {
            CloseHandle(f);
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

CUpdateDownload::~CUpdateDownload() {
    // Closes the handle only; the file and folder stay on disk unless Discard ran.
    if (held_ != INVALID_HANDLE_VALUE) CloseHandle(held_);
}

bool CUpdateDownload::Write(const std::wstring& parent, const std::string& bytes) {
    Discard();
    path_.clear();
    if (parent.empty() || bytes.empty()) return false;
    folder_ = CreatePrivateFolder(parent);
    if (folder_.empty()) {
        path_ = Join(parent, kDownloadName);
        return false;
    }
    path_ = Join(folder_, kDownloadName);
    HANDLE f = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        RemoveDirectoryW(folder_.c_str());
        folder_.clear();
        return false;
    }
    const bool written = WriteAll(f, bytes);
    const bool closed = CloseHandle(f) != FALSE;
    // Discard left held_ invalid, so the single test below catches a failed write, close or
    // reopen.
    if (written && closed)
        held_ = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held_ == INVALID_HANDLE_VALUE) {
        const std::wstring failed = path_;
        Discard();
        path_ = failed;
        return false;
    }
    return true;
}

void CUpdateDownload::Discard() {
    // The handle must go first: it does not share deletion, so DeleteFileW would fail, and
    // RemoveDirectoryW needs an empty folder.
    if (held_ != INVALID_HANDLE_VALUE) CloseHandle(held_);
    held_ = INVALID_HANDLE_VALUE;
    if (!folder_.empty()) {
        DeleteFileW(path_.c_str());
        RemoveDirectoryW(folder_.c_str());
    }
    // Makes a second Discard do nothing; path_ is kept for Path().
    folder_.clear();
}
