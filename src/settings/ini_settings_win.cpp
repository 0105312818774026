/*
 * Finds the INI file, brings it to marked UTF-16LE and then reads and writes settings through the
 * Windows profile functions. Init or SetPath must come first, because the read and write methods
 * go to whatever g_path holds. The decisions come from ini_rules.h; PrepareFile carries out the
 * encoding part by reading the whole file and swapping in a converted one. The path and the
 * portable flag are shared by the whole process and have no lock.
 */
#include "settings/ini_settings_win.h"

#include <windows.h>
#include <shlobj.h>

#include <cwchar>
#include <optional>
#include <vector>

#include "app/app_state.h"
#include "framework/wstr_win.h"
#include "settings/ini_rules.h"
#include "settings/setting_keys.h"

namespace {

std::wstring g_path;
bool g_portable = false;

const wchar_t* const kProbeKey = W(kKeyTestIni);
constexpr wchar_t kProbeValue[] = L"eeee";

struct FileHandle {
    HANDLE h = INVALID_HANDLE_VALUE;
    explicit FileHandle(HANDLE handle) : h(handle) {}
    // A copy would close the same handle a second time.
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    bool ok() const { return h != INVALID_HANDLE_VALUE; }
};

// Folds letters beyond ASCII as well, which the ASCII lower-casing in NormalizeFolder leaves
// alone; two spellings of a folder differing in "Ü" and "ü" would otherwise not match.
std::wstring FullLower(std::wstring s) {
    if (!s.empty()) CharLowerBuffW(s.data(), static_cast<DWORD>(s.size()));
    return s;
}

std::wstring NormalizedFolder(const std::wstring& folder) {
    return Ws(NormalizeFolder(Us(FullLower(folder))));
}

bool IsExistingFile(const std::wstring& path) {
    DWORD attr = GetFileAttributesW(path.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

// A file marked read-only never passes the probe. Windows refuses the write
// anyway; checking the mark first keeps the file untouched where the write
// would slip through (an administrator account under a compatibility layer).
bool IsMarkedReadOnly(const std::wstring& path) {
    DWORD attr = GetFileAttributesW(path.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY);
}

// Writes the test key, reads it back and compares; the key stays in the file. The empty default
// makes a missing key or file fail the comparison.
bool Probe(const std::wstring& path) {
    WritePrivateProfileStringW(CIniSettings::kProgram, kProbeKey, kProbeValue, path.c_str());
    wchar_t buffer[111] = {};
    GetPrivateProfileStringW(CIniSettings::kProgram, kProbeKey, L"", buffer, 111, path.c_str());
    return wcscmp(buffer, kProbeValue) == 0;
}

bool ReadWholeFile(HANDLE h, std::string& out) {
    LARGE_INTEGER size{};
    // A file above 64 MiB is refused unread. ReadContent then reports it as not opened, which
    // leads to LeaveAlone, so it is never rewritten.
    if (!GetFileSizeEx(h, &size) || size.QuadPart > 64 * 1024 * 1024) return false;
    out.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    // An empty file succeeds without a read. A short read must fail, or the conversion would
    // replace the file with truncated content.
    if (!out.empty() && (!ReadFile(h, out.data(), static_cast<DWORD>(out.size()), &got, nullptr) || got != out.size()))
        return false;
    return true;
}

// Writes the bytes to a fresh file in the same folder and swaps it in with
// one rename, so a crash leaves either the old file or the new one.
bool ReplaceFileContents(const std::wstring& path, const std::string& bytes) {
    std::wstring tmp = path + L".new";
    {
        // CREATE_ALWAYS overwrites a ".new" file left behind by an interrupted run.
        FileHandle f(CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!f.ok()) return false;
        DWORD wrote = 0;
        // The data is flushed before the rename, so the new name cannot end up on disk ahead of
        // its content.
        bool ok = WriteFile(f.h, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) &&
                  wrote == bytes.size() && FlushFileBuffers(f.h);
        if (!ok) {
            // The file was opened without sharing and must be closed before it can be deleted;
            // resetting the handle keeps the destructor from closing it again.
            CloseHandle(f.h);
            f.h = INVALID_HANDLE_VALUE;
            DeleteFileW(tmp.c_str());
            return false;
        }
    }
    // The block above has ended and closed the file by now; while it was open without sharing, the
    // rename would fail.
    if (!MoveFileExW(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(tmp.c_str());
        return false;
    }
    return true;
}


// exists without opened means a file that is there but could not be read, which must not be taken
// for a missing one.
struct FileContent {
    bool exists = true;
    bool opened = false;
    std::string bytes;
};

FileContent ReadContent(const std::wstring& path) {
    FileContent c;
    FileHandle f(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (f.ok()) {
        c.opened = ReadWholeFile(f.h, c.bytes);
    } else {
        const DWORD err = GetLastError();
        // Only the two not-found errors mean there is no file. Refused access or a sharing
        // conflict still counts as existing, so nothing is created over it.
        c.exists = !(err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND);
    }
    return c;
}

// An existing, readable file that is not INI text (a binary file).
bool IsForeignFile(const std::wstring& path) {
    // A missing or unreadable file is not foreign; PrepareFile deals with those cases.
    if (!IsExistingFile(path)) return false;
    const FileContent c = ReadContent(path);
    return c.opened && !HoldsIniText(c.bytes);
}

// The text in the system code page; nothing when it does not convert.
std::optional<std::u16string> AnsiToUtf16(const std::string& bytes) {
    std::u16string text;
    if (bytes.empty()) return text;
    // The first call only measures, the second converts. When nothing comes back, PrepareFile
    // returns Untouchable and the original bytes stay on disk.
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (n <= 0) return std::nullopt;
    text.resize(static_cast<size_t>(n));
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), W(text.data()), n);
    return text;
}

enum class FileState {
    Text,         // UTF-16LE with its mark now
    Missing,      // no file (and none created)
    Untouchable,  // unreadable, not text, or the rewrite failed: leave it
};

// Brings the file to UTF-16LE with FF FE; a missing one is created (holding
// just the mark) only when asked to.
FileState PrepareFile(const std::wstring& path, bool createMissing) {
    const FileContent c = ReadContent(path);
    switch (DecideIniEncoding(c.exists, c.opened, c.bytes)) {
    case IniEncodingAction::Keep: return FileState::Text;
    case IniEncodingAction::LeaveAlone: return FileState::Untouchable;
    case IniEncodingAction::CreateMarked:
        if (!createMissing) return FileState::Missing;
        return ReplaceFileContents(path, Utf16LeFileBytes(u"")) ? FileState::Text : FileState::Untouchable;
    case IniEncodingAction::AddMark:
        // The text is already UTF-16LE, so its bytes are kept as they are behind the two mark
        // bytes.
        return ReplaceFileContents(path, "\xFF\xFE" + c.bytes) ? FileState::Text : FileState::Untouchable;
    case IniEncodingAction::ConvertUtf8:
        return ReplaceFileContents(path, Utf16LeFileBytes(Utf8ToUtf16(c.bytes))) ? FileState::Text
                                                                                 : FileState::Untouchable;
    case IniEncodingAction::ConvertAnsi: {
        const std::optional<std::u16string> text = AnsiToUtf16(c.bytes);
        return text && ReplaceFileContents(path, Utf16LeFileBytes(*text)) ? FileState::Text : FileState::Untouchable;
    }
    }
    return FileState::Untouchable;
}

}  // namespace

IniLocationInputs IniLocationInputs::FromSystem() {
    IniLocationInputs in;
    std::vector<wchar_t> buf(32768);
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    // A return value that reaches the buffer size means the path did not fit; it is then left
    // empty rather than used cut off.
    in.ExePath.assign(buf.data(), n < buf.size() ? n : 0);
    n = GetTempPathW(static_cast<DWORD>(buf.size()), buf.data());
    in.TempFolder.assign(buf.data(), n < buf.size() ? n : 0);
    wchar_t appData[MAX_PATH] = {};
    if (SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, FALSE)) in.AppDataFolder = appData;
    in.IniArgument = Ws(App().IniPath);
    return in;
}

void CIniSettings::Init() { Init(IniLocationInputs::FromSystem()); }

void CIniSettings::Init(const IniLocationInputs& in) {
    const std::wstring file = std::wstring(kProduct) + L".ini";
    const std::wstring temp = NormalizedFolder(in.TempFolder);
    const std::wstring exeFolder = NormalizedFolder(Ws(FolderOfPath(Us(in.ExePath))));
    const std::wstring beside = Ws(JoinPath(Us(exeFolder), Us(file)));
    g_path = beside;

    const std::u16string exeName(FileNameOfPath(Us(in.ExePath)));
    // With a portable name the file beside the exe is created here, before the location is chosen.
    // Any other copy uses that file only if it already exists, since the check below calls
    // PrepareFile without creating.
    g_portable = IsPortableExeName(Us(FullLower(Ws(exeName))));
    // Every write goes to a file already in UTF-16: the profile functions would
    // read any other text as ANSI and lose what they do not understand.
    if (g_portable && PrepareFile(beside, true) == FileState::Text)
        WritePrivateProfileStringW(kProgram, kProbeKey, L"M", beside.c_str());

    const bool inTemp = IsInsideFolder(Us(exeFolder), Us(temp));
    // A file that holds no INI text is neither used nor rewritten.
    const std::wstring iniArg = IsUsableIniArgument(Us(in.IniArgument)) && IsForeignFile(in.IniArgument)
                                    ? std::wstring()
                                    : in.IniArgument;
    // The order inside the check matters: a read-only file is turned down before it could be
    // converted, and Probe writes only once the file is UTF-16. An "-ini" path naming a foreign
    // file was emptied above, so the choice falls to the application-data file.
    const IniLocation where = ChooseIniLocation(
        inTemp, IsExistingFile(beside) && !IsForeignFile(beside),
        [&] { return !IsMarkedReadOnly(beside) && PrepareFile(beside, false) == FileState::Text && Probe(beside); },
        Us(iniArg));
    if (where != IniLocation::BesideExe) {
        // This folder is created for the command-line location too; only the path is replaced
        // afterwards.
        const std::wstring folder = Ws(JoinPath(Us(in.AppDataFolder), Us(std::wstring_view(kProduct))));
        CreateDirectoryW(folder.c_str(), nullptr);  // may exist already; a failure shows as failing writes
        g_path = Ws(JoinPath(Us(folder), Us(file)));
        if (where == IniLocation::CommandLine) g_path = iniArg;
    }
    PrepareEncoding();
}

// The profile functions would create a missing file as ANSI, so it is created with its mark first.
// For the file beside the exe this is a second pass that finds the mark and keeps the content. An
// untouchable file is not probed, because the probe writes.
void CIniSettings::PrepareEncoding() {
    if (PrepareFile(g_path, true) == FileState::Text) Probe(g_path);
}

int CIniSettings::ReadInt(const wchar_t* section, const wchar_t* key, int def) {
    wchar_t buffer[kMaxText] = {};
    GetPrivateProfileStringW(section, key, L"", buffer, kMaxText, g_path.c_str());
    // A missing key and an empty value both give the default. Text without leading digits, such as
    // "abc", gives 0 instead.
    if (buffer[0] == L'\0') return def;
    return ParseLeadingInt(U(buffer));
}

void CIniSettings::WriteInt(const wchar_t* section, const wchar_t* key, int value) {
    // The longest value, "-2147483648", takes 11 characters and the terminator.
    wchar_t text[16];
    swprintf(text, 16, L"%d", value);
    WritePrivateProfileStringW(section, key, text, g_path.c_str());
}

// The buffer works both ways: its text on entry is the default, and the result replaces it.
// Whatever the capacity, no more than kMaxText characters are used.
void CIniSettings::ReadString(const wchar_t* section, const wchar_t* key, wchar_t* buffer, int capacity) {
    if (!buffer || capacity <= 0) return;
    const int cap = capacity < kMaxText ? capacity : kMaxText;
    // The default is copied because the profile function writes into the same buffer; the bounded
    // length also copes with a buffer that has no terminator.
    std::wstring def(buffer, wcsnlen(buffer, static_cast<size_t>(capacity)));
    // Leaves room for the terminator: with a limit of 8, a default of 8 characters is cut to 7.
    if (def.size() >= static_cast<size_t>(cap)) def.resize(static_cast<size_t>(cap) - 1);
    GetPrivateProfileStringW(section, key, def.c_str(), buffer, static_cast<DWORD>(cap), g_path.c_str());
}

// As the profile function defines it, a null text deletes the key and a null key deletes the whole
// section.
void CIniSettings::WriteString(const wchar_t* section, const wchar_t* key, const wchar_t* text) {
    WritePrivateProfileStringW(section, key, text, g_path.c_str());
}

// The profile functions look for a bare file name in the Windows directory, and a relative path
// would shift with the current directory. An argument too short to count is returned unchanged,
// since expanding it would make it long enough to be used.
std::u16string AbsoluteIniArgument(const std::u16string& argument) {
    if (!IsUsableIniArgument(argument)) return argument;
    const std::wstring in = Ws(argument);
    // With no buffer the call returns the size including the terminator, while the second call
    // returns the length without it. Success therefore means got is below n; otherwise the
    // argument is returned as it was.
    const DWORD n = GetFullPathNameW(in.c_str(), 0, nullptr, nullptr);
    if (n == 0) return argument;
    std::wstring out(n, L'\0');
    const DWORD got = GetFullPathNameW(in.c_str(), n, out.data(), nullptr);
    if (got == 0 || got >= n) return argument;
    out.resize(got);
    return Us(out);
}

const std::wstring& CIniSettings::Path() { return g_path; }
bool CIniSettings::IsPortable() { return g_portable; }
// Changes only the path; the file's encoding is not checked or converted here, which is what
// PrepareEncoding does.
void CIniSettings::SetPath(const std::wstring& path) { g_path = path; }
