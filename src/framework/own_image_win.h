#pragma once
// The program's own file, held open so that no other process can change,
// rename or delete it while we wait for the user, and copied from that
// handle: whoever renames the running exe and puts another under its name
// cannot have that other file installed.
#include <windows.h>

#include <string>
#include <string_view>

#include "framework/file_io_win.h"

class COwnImage {
public:
    COwnImage() = default;
    // Opens path for reading, sharing reading only (no writing, no deletion or rename).
    explicit COwnImage(const std::wstring& path);
    COwnImage(COwnImage&&) noexcept = default;
    COwnImage& operator=(COwnImage&&) noexcept = default;

    bool IsOpen() const { return file_.Valid(); }
    // The path it was opened by.
    const std::wstring& Path() const { return path_; }
    // Every byte behind the handle; false when it cannot be read whole.
    bool ReadAll(std::string& out) const;
    // Writes the bytes behind the handle to target, a new file unless
    // replace; a file it created is removed again on failure.
    bool CopyTo(const std::wstring& target, bool replace) const;

private:
    CFileHandle file_;
    std::wstring path_;
};

// Writes bytes as a new file at target (over an existing one when replace),
// flushed; false, with nothing left there, on failure.
bool WriteNewFile(const std::wstring& target, std::string_view bytes, bool replace = false);

// Holds the own image for as long as it lives (a dialog's run, say) and
// makes it the one HeldOwnImage returns.
class COwnImageHold {
public:
    explicit COwnImageHold(const std::wstring& path);
    ~COwnImageHold();
    COwnImageHold(const COwnImageHold&) = delete;
    COwnImageHold& operator=(const COwnImageHold&) = delete;

private:
    COwnImage image_;
    const COwnImage* previous_;
};

// The image held for path by a living COwnImageHold; nullptr when none is.
const COwnImage* HeldOwnImage(const std::wstring& path);
