#include "autoupdate/handover_win.h"

#include <memory>
#include <vector>

#include "app/cmdline.h"
#include "app/startup_mode.h"
#include "autoupdate/autoupdate_win.h"
#include "autoupdate/handover_rules.h"
#include "autoupdate/update_download_win.h"
#include "autoupdate/update_host_win.h"
#include "autoupdate/update_crypto_win.h"
#include "autoupdate/update_rules.h"
#include "framework/launcher_win.h"
#include "framework/own_image_win.h"
#include "framework/wstr_win.h"
#include "installer/script_runner_win.h"
#include "installer/self_delete_script.h"
#include "installer/self_removal_win.h"
#include "lang/lang_archive.h"

namespace {

class CHandle {
public:
    explicit CHandle(HANDLE h = nullptr) : h_(h) {}
    ~CHandle() {
        if (h_) CloseHandle(h_);
    }
    CHandle(CHandle&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;
    HANDLE Get() const { return h_; }

private:
    HANDLE h_;
};

// The long form, so two spellings of one file compare equal.
std::wstring Canonical(const std::wstring& path) {
    wchar_t buf[32768];
    const DWORD n = GetLongPathNameW(path.c_str(), buf, 32768);
    return n > 0 && n < 32768 ? std::wstring(buf, n) : path;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
    return lstrcmpiW(Canonical(a).c_str(), Canonical(b).c_str()) == 0;
}

std::wstring ImageOf(HANDLE process) {
    wchar_t buf[32768];
    DWORD n = 32768;
    return QueryFullProcessImageNameW(process, 0, buf, &n) ? std::wstring(buf, n) : std::wstring();
}

struct EndSearch {
    UINT message;
    std::wstring exePath;
    std::vector<HWND> windows;
    std::vector<CHandle> processes;
};

BOOL CALLBACK VisitInstance(HWND hwnd, LPARAM param) {
    auto* s = reinterpret_cast<EndSearch*>(param);
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(hwnd, s->message, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, 1000, &result) ||
        result != s->message)
        return TRUE;
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == GetCurrentProcessId()) return TRUE;
    CHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid));
    if (!process.Get() || !SamePath(ImageOf(process.Get()), s->exePath)) return TRUE;
    s->windows.push_back(hwnd);
    s->processes.push_back(std::move(process));
    return TRUE;
}

bool IsExistingFile(const std::wstring& path) {
    const DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Whether the file can be opened for writing now (not read-only, not in use).
bool CanWrite(const std::wstring& path) {
    // An administrator may open a read-only file for writing; the attribute still says no.
    const DWORD a = GetFileAttributesW(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_READONLY)) return false;
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    CloseHandle(f);
    return true;
}

std::wstring UniqueSuffix() {
    wchar_t buf[40];
    wsprintfW(buf, L".%08lx%08lx.old", GetCurrentProcessId(), GetTickCount());
    return buf;
}

std::wstring WindowsFolder() {
    wchar_t buf[MAX_PATH];
    const UINT n = GetSystemWindowsDirectoryW(buf, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(buf, n) : std::wstring();
}

void StartThroughExplorer(const std::wstring& path) {
    const std::wstring windows = WindowsFolder();
    if (windows.empty()) return;
    LaunchRecord r;
    r.verb = L"open";
    r.file = windows + L"\\explorer.exe";
    r.parameters = L"\"" + path + L"\"";
    r.show = SW_SHOW;
    Launcher().Start(r);
}

}  // namespace

int EndInstancesRunningFrom(UINT message, const std::wstring& exePath, DWORD waitMs) {
    if (message == 0) return 0;
    EndSearch s{message, exePath, {}, {}};
    EnumWindows(VisitInstance, reinterpret_cast<LPARAM>(&s));
    for (HWND w : s.windows) SendMessageTimeoutW(w, message, message, message, SMTO_BLOCK, 5000, nullptr);
    const DWORD start = GetTickCount();
    for (const CHandle& p : s.processes) {
        const DWORD spent = GetTickCount() - start;
        WaitForSingleObject(p.Get(), spent < waitMs ? waitMs - spent : 0);
    }
    return static_cast<int>(s.windows.size());
}

bool ReplaceExecutable(const std::wstring& target, std::string_view bytes, const std::wstring& backup) {
    if (bytes.empty() || !CanWrite(target)) return false;
    if (!CopyFileW(target.c_str(), backup.c_str(), FALSE)) return false;
    const std::wstring fresh = target + L".new";
    if (!WriteNewFile(fresh, bytes)) return false;
    // A running or mapped exe can be renamed though not overwritten.
    const std::wstring aside = target + UniqueSuffix();
    if (!MoveFileExW(target.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(fresh.c_str());
        return false;
    }
    if (!MoveFileExW(fresh.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        MoveFileExW(aside.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        DeleteFileW(fresh.c_str());
        return false;
    }
    DeleteFileW(aside.c_str());
    return true;
}

namespace {

// The private folder the updater made for the download: directly in the
// temporary folder, named like CreatePrivateFolder's folders, holding the copy
// under the download's name. Its script then removes the folder, too.
bool IsDownloadFolder(const std::wstring& folder, const std::wstring& temp, const std::wstring& self) {
    std::wstring t = temp;
    if (!t.empty() && t.back() == L'\\') t.pop_back();
    const std::wstring name = folder.substr(folder.find_last_of(L'\\') + 1);
    return lstrcmpiW(FolderOf(folder).c_str(), t.c_str()) == 0 && name.rfind(L"Mnemora-", 0) == 0 &&
           lstrcmpiW(self.substr(self.find_last_of(L'\\') + 1).c_str(), kDownloadName) == 0;
}

// Writes and starts the script in folder; removes the folder again on failure when it was made for it.
bool StartScriptIn(const std::wstring& folder, const std::wstring& self, bool madeForIt) {
    const std::u16string name = SelfDeleteScriptName(ExeFileName(Us(self)));
    SelfDeleteScriptPlan plan;
    plan.waitFor = Us(self);
    plan.script = Us(folder) + u"\\" + name;
    plan.removeFolder = Us(folder);
    const std::u16string script = BuildSelfDeleteScript(plan);
    if (!script.empty() && WriteAndStartScript(folder, Ws(name), script)) return true;
    if (madeForIt) {
        DeleteFileW((folder + L"\\" + Ws(name)).c_str());
        RemoveDirectoryW(folder.c_str());
    }
    return false;
}

}  // namespace

bool WriteHandoverScript() {
    IUpdateHost& host = UpdateHost();
    const std::wstring self = host.ExePath();
    const std::wstring temp = host.TempFolder();
    if (self.empty() || temp.empty()) return false;
    // The script is written as a new file (never over a planted one), so the
    // download's own private folder serves; anywhere else it gets a fresh one.
    if (IsDownloadFolder(FolderOf(self), temp, self) && StartScriptIn(FolderOf(self), self, false)) return true;
    const std::wstring folder = CreatePrivateFolder(temp);
    return !folder.empty() && StartScriptIn(folder, self, true);
}

namespace {

// The bytes behind the held image when they still have the digest the
// running program checked; empty otherwise.
std::string CheckedImageBytes(const COwnImage& image, std::u16string_view digest) {
    std::string bytes;
    if (!IsSha256Text(digest) || !image.ReadAll(bytes)) return {};
    const std::string actual = HexLower(Sha256Bytes(bytes));
    return actual.size() == 64 && actual == AsciiLower(std::string(digest.begin(), digest.end())) ? bytes
                                                                                                   : std::string();
}

std::wstring SystemFolder() {
    wchar_t buf[MAX_PATH];
    const UINT n = GetSystemDirectoryW(buf, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(buf, n) : std::wstring();
}

// The elevated hand-over's working folder: new, writable by administrators
// and the system only, and held open without sharing deletion, so no normal
// process can put a file where the elevated one looks (its current folder
// is searched for libraries) nor swap the folder itself.
class CElevatedWorkFolder {
public:
    explicit CElevatedWorkFolder(const std::wstring& temp) {
        LeaveForSystemFolder();
        if (!temp.empty()) path_ = CreatePrivateFolder(temp, true);
        if (path_.empty()) return;
        hold_ = CFileHandle(CreateFileW(path_.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!hold_.Valid() || !SetCurrentDirectoryW(path_.c_str())) Release();
    }
    ~CElevatedWorkFolder() { Release(); }
    CElevatedWorkFolder(const CElevatedWorkFolder&) = delete;
    CElevatedWorkFolder& operator=(const CElevatedWorkFolder&) = delete;
    bool Ready() const { return hold_.Valid(); }
    void Release() {
        if (path_.empty()) return;
        LeaveForSystemFolder();
        hold_.Close();
        RemoveDirectoryW(path_.c_str());
        path_.clear();
    }

private:
    static void LeaveForSystemFolder() {
        const std::wstring system = SystemFolder();
        if (!system.empty()) SetCurrentDirectoryW(system.c_str());
    }

    std::wstring path_;
    CFileHandle hold_;
};

// An elevated copy runs no script: its file (and the download folder it came
// in) is deleted at the next restart, as the elevated uninstaller copy does.
bool ScheduleElevatedRemoval(const std::wstring& self, const std::wstring& temp) {
    SelfRemoval plan;
    plan.exe = self;
    plan.elevated = true;
    plan.scriptFolder = FolderOf(self);
    plan.removeScriptFolder = IsDownloadFolder(plan.scriptFolder, temp, self);
    return ScheduleSelfRemoval(plan);
}

}  // namespace

bool RunUpdateHandover(std::u16string_view commandLine) {
    IUpdateHost& host = UpdateHost();
    const std::wstring self = host.ExePath();
    if (LowerAscii(ExeFileName(Us(self))).find(u"_autoupdate") == std::u16string::npos) return false;
    // First of all: from now on no other process can change, rename or delete our file.
    const COwnImage image(self);
    const std::wstring temp = host.TempFolder();
    const bool elevated = host.RunsElevated();
    // Hold no folder open that the script must remove; elevated, a folder of our own.
    std::unique_ptr<CElevatedWorkFolder> work;
    if (elevated) work = std::make_unique<CElevatedWorkFolder>(temp);
    if (!work && !temp.empty()) SetCurrentDirectoryW(temp.c_str());

    CmdLineArgs args;
    args.Tokenize(commandLine, u'=');
    const std::wstring path = Ws(args.GetValue(u"Path").value_or(u""));
    const std::u16string oldVersion(args.GetValue(u"Version").value_or(u""));
    const std::u16string_view digest = args.GetValue(kHandoverDigestKey).value_or(u"");
    const bool versionOk = IsVersionText(oldVersion);
    const bool pathOk = IsHandoverTargetPath(Us(path)) && IsExistingFile(path) && !SamePath(path, self);
    if (!versionOk) host.Message(GetActiveWindow(), L"Bad-Autoupdate-1", nullptr, MB_OK);
    if (!pathOk) host.Message(GetActiveWindow(), L"Bad-Autoupdate-2", nullptr, MB_OK);

    if (versionOk && pathOk) {
        const std::wstring backup = Ws(HandoverBackupPath(Us(path), oldVersion));
        const std::u16string newVersion = RunningVersionText();
        const HandoverQuestion q = BuildHandoverQuestion(oldVersion, newVersion, Us(path), Us(backup));
        const std::wstring caption = Ws(q.caption);
        // Only the bytes the running program checked are installed, read from our held handle.
        const bool safeFolder = !elevated || (work && work->Ready());
        const std::string bytes = safeFolder ? CheckedImageBytes(image, digest) : std::string();
        if (!safeFolder) {
            host.Message(nullptr, Ws(LangText(kTextUpdateNotInstalled)) + L"\n\n" + path, caption.c_str(),
                         MB_OK | MB_ICONERROR | MB_TOPMOST);
        } else if (bytes.empty()) {
            host.Message(nullptr, Ws(LangText(kTextUpdateChanged)) + L"\n\n" + self, caption.c_str(),
                         MB_OK | MB_ICONERROR | MB_TOPMOST);
        } else if (host.Message(nullptr, Ws(q.text), caption.c_str(), MB_YESNOCANCEL | MB_TOPMOST) == IDYES) {
            const UINT message = RegisterWindowMessageW(W(kProduct));
            EndInstancesRunningFrom(message, path, 10000);
            // An ended process may hold its exe a moment longer; each failed try changes nothing.
            bool replaced = ReplaceExecutable(path, bytes, backup);
            for (int attempt = 0; !replaced && attempt < 20; ++attempt) {
                Sleep(250);
                replaced = ReplaceExecutable(path, bytes, backup);
            }
            if (!replaced)
                host.Message(nullptr, Ws(LangText(kTextUpdateNotInstalled)) + L"\n\n" + path, caption.c_str(),
                             MB_OK | MB_ICONERROR | MB_TOPMOST);
        }
    }
    // Whatever the answer, the program at Path runs again, new or old.
    if (pathOk) StartThroughExplorer(path);
    if (work) {
        work->Release();
        ScheduleElevatedRemoval(self, temp);
    } else {
        WriteHandoverScript();
    }
    PostQuitMessage(0);
    return true;
}
