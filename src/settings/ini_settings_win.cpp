#include "settings/ini_settings_win.h"

#include <windows.h>
#include <shlobj.h>

#include <cwchar>
#include <vector>

#include "app/app_state.h"
#include "framework/wstr_win.h"
#include "settings/ini_rules.h"

namespace {

std::wstring g_path;
bool g_portable = false;

constexpr wchar_t kProbeKey[] = L"TestIni";
constexpr wchar_t kProbeValue[] = L"eeee";

struct FileHandle {
    HANDLE h = INVALID_HANDLE_VALUE;
    explicit FileHandle(HANDLE handle) : h(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    bool ok() const { return h != INVALID_HANDLE_VALUE; }
};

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

bool Probe(const std::wstring& path) {
    WritePrivateProfileStringW(CIniSettings::kProgram, kProbeKey, kProbeValue, path.c_str());
    wchar_t buffer[111] = {};
    GetPrivateProfileStringW(CIniSettings::kProgram, kProbeKey, L"", buffer, 111, path.c_str());
    return wcscmp(buffer, kProbeValue) == 0;
}

bool ReadWholeFile(HANDLE h, std::string& out) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h, &size) || size.QuadPart > 64 * 1024 * 1024) return false;
    out.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    if (!out.empty() && (!ReadFile(h, out.data(), static_cast<DWORD>(out.size()), &got, nullptr) || got != out.size()))
        return false;
    return true;
}

// Writes the bytes to a fresh file in the same folder and swaps it in with
// one rename, so a crash leaves either the old file or the new one.
bool ReplaceFileContents(const std::wstring& path, const std::string& bytes) {
    std::wstring tmp = path + L".new";
    {
        FileHandle f(CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!f.ok()) return false;
        DWORD wrote = 0;
        bool ok = WriteFile(f.h, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) &&
                  wrote == bytes.size() && FlushFileBuffers(f.h);
        if (!ok) {
            CloseHandle(f.h);
            f.h = INVALID_HANDLE_VALUE;
            DeleteFileW(tmp.c_str());
            return false;
        }
    }
    if (!MoveFileExW(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace

IniLocationInputs IniLocationInputs::FromSystem() {
    IniLocationInputs in;
    std::vector<wchar_t> buf(32768);
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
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
    g_portable = IsPortableExeName(Us(FullLower(Ws(exeName))));
    if (g_portable) WritePrivateProfileStringW(kProgram, kProbeKey, L"M", beside.c_str());

    const bool inTemp = IsInsideFolder(Us(exeFolder), Us(temp));
    const IniLocation where = ChooseIniLocation(
        inTemp, IsExistingFile(beside), [&] { return !IsMarkedReadOnly(beside) && Probe(beside); },
        Us(in.IniArgument));
    if (where != IniLocation::BesideExe) {
        const std::wstring folder = Ws(JoinPath(Us(in.AppDataFolder), Us(std::wstring_view(kProduct))));
        CreateDirectoryW(folder.c_str(), nullptr);  // may exist already; a failure shows as failing writes
        g_path = Ws(JoinPath(Us(folder), Us(file)));
        if (where == IniLocation::CommandLine) g_path = in.IniArgument;
    }
    PrepareEncoding();
}

void CIniSettings::PrepareEncoding() {
    Probe(g_path);
    std::string content;
    bool opened = false;
    bool exists = true;
    {
        FileHandle f(CreateFileW(g_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        if (f.ok()) {
            opened = ReadWholeFile(f.h, content);
        } else {
            DWORD err = GetLastError();
            exists = !(err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND);
        }
    }
    switch (DecideIniEncoding(exists, opened, content)) {
    case IniEncodingAction::Keep:
    case IniEncodingAction::LeaveAlone:
        return;
    case IniEncodingAction::CreateMarked:
        ReplaceFileContents(g_path, Utf16LeFileBytes(u""));
        return;
    case IniEncodingAction::ConvertAnsi: {
        std::u16string text;
        if (!content.empty()) {
            int n = MultiByteToWideChar(CP_ACP, 0, content.data(), static_cast<int>(content.size()), nullptr, 0);
            if (n <= 0) return;
            text.resize(static_cast<size_t>(n));
            MultiByteToWideChar(CP_ACP, 0, content.data(), static_cast<int>(content.size()), W(text.data()), n);
        }
        ReplaceFileContents(g_path, Utf16LeFileBytes(text));
        return;
    }
    }
}

int CIniSettings::ReadInt(const wchar_t* section, const wchar_t* key, int def) {
    wchar_t buffer[kMaxText] = {};
    GetPrivateProfileStringW(section, key, L"", buffer, kMaxText, g_path.c_str());
    if (buffer[0] == L'\0') return def;
    return ParseLeadingInt(U(buffer));
}

void CIniSettings::WriteInt(const wchar_t* section, const wchar_t* key, int value) {
    wchar_t text[16];
    swprintf(text, 16, L"%d", value);
    WritePrivateProfileStringW(section, key, text, g_path.c_str());
}

void CIniSettings::ReadString(const wchar_t* section, const wchar_t* key, wchar_t* buffer, int capacity) {
    if (!buffer || capacity <= 0) return;
    const int cap = capacity < kMaxText ? capacity : kMaxText;
    std::wstring def(buffer, wcsnlen(buffer, static_cast<size_t>(capacity)));
    if (def.size() >= static_cast<size_t>(cap)) def.resize(static_cast<size_t>(cap) - 1);
    GetPrivateProfileStringW(section, key, def.c_str(), buffer, static_cast<DWORD>(cap), g_path.c_str());
}

void CIniSettings::WriteString(const wchar_t* section, const wchar_t* key, const wchar_t* text) {
    WritePrivateProfileStringW(section, key, text, g_path.c_str());
}

const std::wstring& CIniSettings::Path() { return g_path; }
bool CIniSettings::IsPortable() { return g_portable; }
void CIniSettings::SetPath(const std::wstring& path) { g_path = path; }
