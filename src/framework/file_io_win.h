#pragma once
// Whole-file reads and writes.
#include <windows.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Owner of a file handle.
class CFileHandle {
public:
    explicit CFileHandle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~CFileHandle() { Close(); }
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;
    CFileHandle(CFileHandle&& o) noexcept : h_(o.h_) { o.h_ = INVALID_HANDLE_VALUE; }
    CFileHandle& operator=(CFileHandle&& o) noexcept {
        if (this != &o) {
            Close();
            h_ = o.h_;
            o.h_ = INVALID_HANDLE_VALUE;
        }
        return *this;
    }
    bool Valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE Get() const { return h_; }
    // True when the handle closed cleanly (or there was none).
    bool Close();
    // Owns h from now on, closing what it held.
    void Reset(HANDLE h) {
        Close();
        h_ = h;
    }

private:
    HANDLE h_;
};

// Whether path names an existing file (not a folder).
bool IsExistingFile(std::u16string_view path);

// The file's bytes (it may be open elsewhere for reading); false on any failure.
bool ReadWholeFile(const std::wstring& path, std::vector<uint8_t>* bytes, FILETIME* lastWrite = nullptr);
// Creates or replaces the file with these bytes; false when any of them
// could not be written or the file did not close cleanly.
bool WriteWholeFile(const std::wstring& path, std::span<const uint8_t> bytes);
