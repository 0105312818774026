#pragma once
// The checked update on disk: written as a new file into a freshly created
// private folder, then held open for reading with writing denied, so what
// starts is exactly what was checked.
#include <windows.h>

#include <string>

inline constexpr wchar_t kDownloadName[] = L"Mnemora_Autoupdate.exe";

// True when a new file can be created in folder (an empty probe file that deletes itself).
bool FolderIsWritable(const std::wstring& folder);

class CUpdateDownload {
public:
    CUpdateDownload() = default;
    ~CUpdateDownload();
    CUpdateDownload(const CUpdateDownload&) = delete;
    CUpdateDownload& operator=(const CUpdateDownload&) = delete;

    // Writes bytes as <new private folder in parent>\Mnemora_Autoupdate.exe.
    // False, with nothing left behind, when any step fails; Path() then names
    // the file that could not be written (empty when no folder was made).
    bool Write(const std::wstring& parent, const std::string& bytes);
    const std::wstring& Path() const { return path_; }
    // Closes the held handle and deletes the file and its folder.
    void Discard();

private:
    std::wstring folder_;
    std::wstring path_;
    HANDLE held_ = INVALID_HANDLE_VALUE;
};
