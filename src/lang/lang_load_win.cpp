#include "lang/lang_load_win.h"

#include <windows.h>

#include <cstdint>
#include <vector>

#include "framework/file_io_win.h"
#include "lang/lang_archive.h"

namespace {

bool LoadFromExe() {
    wchar_t path[MAX_PATH];
    DWORD len = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (len == 0 || len >= MAX_PATH) return false;
    std::vector<uint8_t> block;
    {
        std::vector<uint8_t> image;
        if (!ReadWholeFile(path, &image)) return false;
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

bool LoadLangArchiveQuietly() {
    // Loaded once per process: every text pointer handed out points into the
    // decoded text, so it must never be replaced.
    static bool loaded = false;
    if (!loaded) loaded = LoadFromExe();
    return loaded;
}

bool LoadLangArchive() {
    if (LoadLangArchiveQuietly()) return true;
    MessageBoxA(nullptr, "Error! Loading language file string archive", "Error!", MB_OK);
    PostQuitMessage(0);
    return false;
}

int DefaultLanguageIndexFromSystem() {
    return PRIMARYLANGID(GetUserDefaultLangID()) == LANG_GERMAN ? CLangArchive::kGerman : CLangArchive::kEnglish;
}
