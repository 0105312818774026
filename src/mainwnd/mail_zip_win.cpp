/*
 * Packs two copies of the running executable into a ZIP archive and opens a mail with it attached.
 * MailWithProgram takes the path from MailZipPath, lets MakeMailZip build the archive there, and
 * calls SendMail only when that returned 0. MakeMailZip copies, reads, packs and writes by way of
 * a CPrivateFolder, then moves the finished file to its final path. The folder's destructor clears
 * up on every return, early or late.
 */
#include "mainwnd/mail_zip_win.h"

#include <vector>

#include "app/app_state.h"
#include "framework/exe_path_win.h"
#include "framework/file_io_win.h"
#include "framework/wstr_win.h"
#include "lang/lang_archive.h"
#include "mainwnd/mail_win.h"
#include "mainwnd/stored_zip.h"

namespace {

constexpr int kStepFolder = 1;
constexpr int kStepCopy = 2;
constexpr int kStepPack = 3;
constexpr int kStepWrite = 4;
constexpr int kMailSubject = 240;
constexpr int kMailBody = 241;

// A folder of our own in the temporary folder; it takes the files named to
// it, and itself, away again.
class CPrivateFolder {
public:
    CPrivateFolder() {
        const std::wstring temp = TempFolder();
        if (temp.empty()) return;
        // A taken name is retried with the tick count raised by attempt; any other error ends the
        // search with path_ empty, which Valid reports.
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            wchar_t name[64];
            wsprintfW(name, L"%s-mail-%lx-%lx", W(App().ProductName.c_str()), GetCurrentProcessId(),
                      GetTickCount() + attempt);
            const std::wstring candidate = temp + name;
            // Fails when the name exists, so the folder is always a fresh one.
            if (CreateDirectoryW(candidate.c_str(), nullptr)) {
                path_ = candidate;
                return;
            }
            if (GetLastError() != ERROR_ALREADY_EXISTS) return;
        }
    }
    ~CPrivateFolder() {
        // The files go first, since RemoveDirectoryW removes only an empty folder.
        for (const std::wstring& f : files_) DeleteFileW(f.c_str());
        if (!path_.empty()) RemoveDirectoryW(path_.c_str());
    }
    CPrivateFolder(const CPrivateFolder&) = delete;
    CPrivateFolder& operator=(const CPrivateFolder&) = delete;

    bool Valid() const { return !path_.empty(); }
    // The path of a file in the folder, which the folder deletes when it goes.
    std::wstring File(const std::wstring& name) {
        // The path is noted before the file exists, so a partly written file is deleted too;
        // deleting one that was never made simply fails.
        files_.push_back(path_ + L"\\" + name);
        return files_.back();
    }

private:
    std::wstring path_;
    std::vector<std::wstring> files_;
};

DosDateTime LocalDosTime(const FILETIME& utc) {
    FILETIME local{};
    SYSTEMTIME st{};
    // A time that cannot be converted gives a default DosDateTime instead of failing the archive.
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &st)) return {};
    return ToDosDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

// Each UTF-16 unit from 0x80 up becomes one underscore, so Café.exe gives Caf_.exe.
std::string AsciiName(const std::wstring& name) {
    std::string out;
    for (wchar_t c : name) out += c < 0x80 ? static_cast<char>(c) : '_';
    return out;
}

}  // namespace

std::wstring MailZipPath() {
    const std::wstring temp = TempFolder();
    return temp.empty() ? std::wstring() : temp + Ws(App().ProductName) + L".zip";
}

int MakeMailZip(const std::wstring& archivePath) {
    CPrivateFolder folder;
    if (!folder.Valid()) return kStepFolder;
    const std::wstring name = Ws(App().ProductName);
    const std::wstring names[] = {name + L"_install.exe", name + L".exe"};
    std::vector<uint8_t> bytes[2];
    FILETIME times[2] = {};
    for (int i = 0; i < 2; ++i) {
        const std::wstring copy = folder.File(names[i]);
        if (!CopyFileW(ExePath().c_str(), copy.c_str(), TRUE)) return kStepCopy;
        if (!ReadWholeFile(copy, &bytes[i], &times[i])) return kStepPack;
    }
    std::vector<ZipEntry> entries;
    for (int i = 0; i < 2; ++i) entries.push_back({AsciiName(names[i]), bytes[i], LocalDosTime(times[i])});
    const auto zip = BuildStoredZip(entries);
    if (!zip) return kStepPack;
    // Written beside the copies first, so the archive path never holds half an archive.
    const std::wstring part = folder.File(name + L".zip.part");
    if (!WriteWholeFile(part, *zip)) return kStepWrite;
    // Copying is allowed for an archive path on another volume, where a plain rename fails. After
    // the move the part file is gone, and the folder's delete finds nothing.
    if (!MoveFileExW(part.c_str(), archivePath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
        return kStepWrite;
    return 0;
}

void MailWithProgram(HWND window) {
    const std::wstring archive = MailZipPath();
    const int failed = archive.empty() ? kStepFolder : MakeMailZip(archive);
    if (failed != 0) {
        const std::wstring text = L"Error ;) " + std::to_wstring(failed);
        MessageBoxW(nullptr, text.c_str(), nullptr, MB_OK);
        return;
    }
    // The archive stays in the temporary folder whatever SendMail returns; the next successful
    // build replaces it.
    SendMail(window, archive, LangText(kMailSubject), LangText(kMailBody));
}
