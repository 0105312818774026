#include "lang/lang_load_win.h"

#include <windows.h>

#include <cstdint>
#include <vector>

#include "lang/lang_archive.h"

namespace {

class CFileHandle {
public:
    explicit CFileHandle(HANDLE h) : h_(h) {}
    ~CFileHandle() {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;
    HANDLE Get() const { return h_; }
    bool Valid() const { return h_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE h_;
};

// The whole file, or false when it cannot be opened or reads short.
bool ReadWholeFile(const wchar_t* path, std::vector<uint8_t>& image) {
    CFileHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return false;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 || size.QuadPart > 0x7FFFFFFF) return false;
    try {
        image.resize(static_cast<size_t>(size.QuadPart));
    } catch (const std::bad_alloc&) {
        return false;
    }
    size_t done = 0;
    while (done < image.size()) {
        DWORD got = 0;
        if (!ReadFile(file.Get(), image.data() + done, static_cast<DWORD>(image.size() - done), &got, nullptr) ||
            got == 0)
            return false;
        done += got;
    }
    return true;
}

bool LoadFromExe() {
    wchar_t path[MAX_PATH];
    DWORD len = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (len == 0 || len >= MAX_PATH) return false;
    std::vector<uint8_t> block;
    {
        std::vector<uint8_t> image;
        if (!ReadWholeFile(path, image)) return false;
        size_t offset = 0, length = 0;
        if (!CLangArchive::FindBlock(image.data(), image.size(), &offset, &length)) return false;
        try {
            block.assign(image.begin() + offset, image.begin() + offset + length);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    // A damaged stream decodes to text the program cannot run on.
    return Lang().LoadBlock(block.data(), block.size()) && Lang().Complete();
}

}  // namespace

bool LoadLangArchive() {
    // Loaded once per process: every text pointer handed out points into the
    // decoded text, so it must never be replaced.
    static bool loaded = false;
    if (loaded) return true;
    if (LoadFromExe()) {
        loaded = true;
        return true;
    }
    MessageBoxA(nullptr, "Error! Loading language file string archive", "Error!", MB_OK);
    PostQuitMessage(0);
    return false;
}

int DefaultLanguageIndexFromSystem() {
    return PRIMARYLANGID(GetUserDefaultLangID()) == LANG_GERMAN ? CLangArchive::kGerman : CLangArchive::kEnglish;
}
