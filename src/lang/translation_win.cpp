/*
 * Carries out the language menu's commands against the disk and the desktop. OnLanguageCommand
 * sends an offset to the language switch, the export or the load. The export compares the file on
 * disk with the fresh bytes, asks before replacing a different one and writes through a temporary
 * file. The load reads and decodes a file, puts it into the archive and shows the report.
 * Questions, messages, the temporary folder, opening and picking files all go through the shell
 * that g_shell points to, so a replacement has to be set before these calls.
 */
#include "lang/translation_win.h"

#include <commdlg.h>

#include <algorithm>

#include "framework/file_io_win.h"
#include "framework/launcher_win.h"
#include "framework/wstr_win.h"
#include "lang/lang_archive.h"
#include "lang/lang_menu.h"
#include "lang/translation.h"
#include "lang/translation_decode.h"
#include "settings/ini_settings_win.h"
#include "settings/setting_keys.h"

namespace {

constexpr int kTextExportChanged = 340;
constexpr int kTextCannotWrite = 341;
constexpr int kTextCannotRead = 342;
constexpr int kTextCannotOpen = 343;
constexpr int kOffsetExport = kCmdTranslate - kCmdLanguageFirst;
constexpr int kOffsetLoad = kCmdLoadTranslation - kCmdLanguageFirst;

CTranslationShell g_realShell;
// Never null, as SetTranslationShell turns null into the real shell. Not owned: a replacement must
// outlive its use here.
CTranslationShell* g_shell = &g_realShell;

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool WriteAll(HANDLE file, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    // WriteFile may take less than it was offered, so each round goes on from done. A round that
    // writes nothing counts as failure, or the loop would never end.
    while (done < bytes.size()) {
        DWORD wrote = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        if (!WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr) || wrote == 0) return false;
        done += wrote;
    }
    // Flushed before the caller moves the file, so the final name does not come to stand for data
    // still in the cache.
    return FlushFileBuffers(file) != FALSE;
}

// Writes a fresh file beside the target and moves it over the target in one
// step, so the old file is either kept whole or replaced whole.
bool WriteReplacing(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    // A file made read-only is kept, as Windows itself refuses to replace it.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
    const size_t slash = path.find_last_of(L'\\');
    // The temporary file sits in the target's own folder, which keeps the move on one volume;
    // without MOVEFILE_COPY_ALLOWED it would fail across volumes.
    const std::wstring folder = slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
    wchar_t temp[MAX_PATH] = {};
    // With 0 as the number, the call also creates the empty file, which reserves the name;
    // CREATE_ALWAYS below then reuses it.
    if (!GetTempFileNameW(folder.c_str(), L"mnt", 0, temp)) return false;
    bool ok = false;
    {
        CFileHandle file(CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        ok = file.Valid() && WriteAll(file.Get(), bytes);
        // Close stands left of && so that it runs after a failed write too. The file is opened
        // without sharing, so it must be closed before it can be moved or deleted.
        ok = file.Close() && ok;
    }
    ok = ok && MoveFileExW(temp, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    // The temporary name was made by this call: it is ours to remove.
    if (!ok) DeleteFileW(temp);
    return ok;
}

std::wstring Caption() { return Ws(kTranslateCaption); }

std::wstring WithPath(const CLangArchive& archive, int textId, const std::wstring& path) {
    return Ws(archive.Text(textId)) + L"\n\n" + path;
}

// Opens the file; when no program takes it, says where it is.
void OpenOrTell(HWND owner, const CLangArchive& archive, const std::wstring& path) {
    if (!TranslationShell().Open(path))
        TranslationShell().Tell(owner, WithPath(archive, kTextCannotOpen, path), Caption());
}

HWND ReportOwner(HWND owner) {
    // Sees only this thread's windows and gives null when none of them is active; the passed owner
    // then serves.
    HWND active = GetActiveWindow();
    return active ? active : owner;
}

}  // namespace

bool CTranslationShell::Ask(HWND owner, const std::wstring& text, const std::wstring& caption) {
    return MessageBoxW(owner, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void CTranslationShell::Tell(HWND owner, const std::wstring& text, const std::wstring& caption) {
    MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK);
}

std::wstring CTranslationShell::TempFolder() {
    wchar_t buf[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH + 1, buf);
    // GetTempPathW returns 0 on failure and the needed size when the buffer is too small; both
    // become an empty string.
    return n == 0 || n > MAX_PATH ? std::wstring() : std::wstring(buf, n);
}

bool CTranslationShell::Open(const std::wstring& path) {
    LaunchRecord record;
    record.verb = L"open";
    record.file = path;
    record.show = SW_SHOW;
    return Launcher().Start(record);
}

std::wstring CTranslationShell::ChooseFile(HWND owner) {
    // Zeroed because the dialog takes the buffer's content as the file name to start with.
    wchar_t file[MAX_PATH] = {};
    wchar_t title[MAX_PATH] = {};
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    ofn.hInstance = GetModuleHandleW(nullptr);
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = MAX_PATH;
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    return GetOpenFileNameW(&ofn) ? std::wstring(file) : std::wstring();
}

void SetTranslationShell(CTranslationShell* shell) { g_shell = shell ? shell : &g_realShell; }
CTranslationShell& TranslationShell() { return *g_shell; }

std::wstring TranslationExportPath(const CLangArchive& archive) {
    // With no temporary folder this is the bare file name, which ExportTranslation still shows in
    // its failure message.
    return TranslationShell().TempFolder() + Ws(TranslationFileName(archive.InfoText(kInfoProductVersion)));
}

ExportOutcome ExportTranslation(HWND owner, const CLangArchive& archive) {
    CTranslationShell& shell = TranslationShell();
    const std::wstring path = TranslationExportPath(archive);
    // Without a temporary folder the name alone would land in the working folder.
    if (shell.TempFolder().empty()) {
        shell.Tell(owner, WithPath(archive, kTextCannotWrite, path), Caption());
        return ExportOutcome::Failed;
    }
    const std::vector<uint8_t> bytes = TranslationExportBytes(TranslationExportText(archive));
    if (Exists(path)) {
        std::vector<uint8_t> existing;
        // A file that cannot be read or is over the limit fails this test as well, and so leads to
        // the question rather than being replaced unasked.
        if (ReadFileCapped(path, kMaxTranslationFileBytes, existing) && existing == bytes) {
            OpenOrTell(owner, archive, path);
            return ExportOutcome::Unchanged;
        }
        // It may hold a translator's work.
        if (!shell.Ask(owner, WithPath(archive, kTextExportChanged, path), Caption())) {
            OpenOrTell(owner, archive, path);
            return ExportOutcome::KeptExisting;
        }
    }
    if (!WriteReplacing(path, bytes)) {
        shell.Tell(owner, WithPath(archive, kTextCannotWrite, path), Caption());
        return ExportOutcome::Failed;
    }
    OpenOrTell(owner, archive, path);
    return ExportOutcome::Written;
}

bool ReadFileCapped(const std::wstring& path, size_t maxBytes, std::vector<uint8_t>& bytes) {
    bytes.clear();
    // Sharing for writing lets a file be read while an editor still holds it open for writing.
    CFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return false;
    LARGE_INTEGER size{};
    // The size is checked before the buffer grows, so an oversized file costs no memory.
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 || static_cast<uint64_t>(size.QuadPart) > maxBytes)
        return false;
    bytes.resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        // A file that shrank after its size was taken yields zero bytes here and fails. The vector
        // then keeps its full size with only part of it filled, so callers must check the result
        // before using it.
        if (!ReadFile(file.Get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &got, nullptr) ||
            got == 0)
            return false;
        done += got;
    }
    return true;
}

std::u16string AnsiToUtf16(const uint8_t* bytes, size_t count, UINT codePage) {
    // MultiByteToWideChar treats a zero length as an error and takes the length as an int.
    if (count == 0 || count > static_cast<size_t>(INT32_MAX)) return {};
    const auto* src = reinterpret_cast<const char*>(bytes);
    // The first call only measures, the second fills. As the length is passed explicitly, no
    // terminating zero is counted in n.
    const int n = MultiByteToWideChar(codePage, 0, src, static_cast<int>(count), nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, src, static_cast<int>(count), out.data(), n);
    return Us(out);
}

bool CheckTranslation(HWND owner, const std::wstring& path, CLangArchive& archive) {
    std::vector<uint8_t> bytes;
    if (!ReadFileCapped(path, kMaxTranslationFileBytes, bytes)) {
        TranslationShell().Tell(owner, WithPath(archive, kTextCannotRead, path), Caption());
        return false;
    }
    std::u16string text =
        DecodeTranslationBytes(bytes, [](const uint8_t* p, size_t n) { return AnsiToUtf16(p, n); });
    // An editor may drop the last line end; that line still counts.
    if (!text.empty() && text.back() != u'\n') text += u'\n';
    // Must come before the report, which reads the archive's test entries.
    archive.AddTestTranslation(text);
    TranslationShell().Tell(ReportOwner(owner), Ws(BuildTranslationReport(archive).text), Caption());
    return true;
}

bool LoadTranslationFile(HWND owner, CLangArchive& archive) {
    const std::wstring path = TranslationShell().ChooseFile(owner);
    // A cancelled dialog ends here without a message.
    return !path.empty() && CheckTranslation(owner, path, archive);
}

void OnLanguageCommand(int offset, HWND owner, const std::function<void()>& applyTexts) {
    if (offset >= 0 && offset < kMaxMenuLanguages) {
        // The index changes first, so that applyTexts already fetches the new language's texts.
        SetLangIndex(offset);
        if (applyTexts) applyTexts();
        CIniSettings::WriteProgramInt(W(kKeyLanguage), offset);
    } else if (offset == kOffsetExport) {
        ExportTranslation(owner, Lang());
    } else if (offset == kOffsetLoad) {
        LoadTranslationFile(owner, Lang());
        // Runs whatever the load returned, so a cancelled dialog refreshes the texts too.
        if (applyTexts) applyTexts();
    }
}
