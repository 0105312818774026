#pragma once
// What the end-to-end tests share about the main window: its title, the
// process's window list for failure messages, and reading control items
// that live in the program's own memory.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <cwchar>
#include <optional>
#include <string>

#include "driver.h"

namespace e2e {

// Wine's first start of a program in a fresh prefix can take several seconds.
inline constexpr DWORD kWindowMs = 30000;
inline constexpr DWORD kExitMs = 15000;
inline constexpr DWORD kChangeMs = 10000;
// The x86 exe's address space holds one fill block, which its threads write
// and verify in well under the time a click from another process needs to
// land: tests that act in the middle of a pass only run on x64.
inline constexpr bool kPassTooShortToCatch = sizeof(void*) == 4;

// Controls and codes of the main window used by several suites.
inline constexpr int kTabs = 1119;
inline constexpr int kStart = 1130;
inline constexpr int kModules = 1023;
inline constexpr int kLog = 1204;
inline constexpr UINT kSysCmdExit = 17;

inline WindowPred MainDialog() { return AllOf({DialogClass(), TitleStartsWith(L"Mnemora 1.06")}); }
inline WindowPred VisibleMainDialog() { return AllOf({MainDialog(), Visible()}); }

// The process's top-level windows, one per line.
inline std::string Describe(DWORD pid) {
    std::string out;
    for (HWND h : TopLevelWindows(pid))
        out += "  [" + Narrow(ClassNameOf(h)) + "] \"" + Narrow(TextOf(h)) + "\"" +
               (IsWindowVisible(h) ? " visible\n" : " hidden\n");
    return out.empty() ? "  (no top-level windows)\n" : out;
}

// A block of memory inside another process, for the control messages that
// carry pointers (tab items, toolbar texts).
class RemoteBlock {
public:
    RemoteBlock(HWND window, size_t bytes) : bytes_(bytes) {
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (process_) address_ = VirtualAllocEx(process_, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    }
    ~RemoteBlock() {
        if (address_) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
        if (process_) CloseHandle(process_);
    }
    RemoteBlock(const RemoteBlock&) = delete;
    RemoteBlock& operator=(const RemoteBlock&) = delete;

    bool Valid() const { return address_ != nullptr; }
    char* Address(size_t offset = 0) const { return static_cast<char*>(address_) + offset; }
    bool Write(size_t offset, const void* data, size_t n) const {
        SIZE_T done = 0;
        return WriteProcessMemory(process_, Address(offset), data, n, &done) && done == n;
    }
    bool Read(size_t offset, void* data, size_t n) const {
        SIZE_T done = 0;
        return ReadProcessMemory(process_, Address(offset), data, n, &done) && done == n;
    }
    std::wstring ReadText(size_t offset, size_t maxChars) const {
        std::wstring text(maxChars, L'\0');
        if (!Read(offset, text.data(), maxChars * sizeof(wchar_t))) return {};
        text.resize(wcsnlen(text.c_str(), maxChars));
        return text;
    }

private:
    size_t bytes_;
    HANDLE process_ = nullptr;
    void* address_ = nullptr;
};

// The settings file of a copy that keeps it in the application-data folder
// (one run from inside the temporary folder), put back as it was, or
// removed with its folder, when the test ends.
class AppDataIniGuard {
public:
    AppDataIniGuard() {
        wchar_t dir[MAX_PATH] = {};
        SHGetSpecialFolderPathW(nullptr, dir, CSIDL_APPDATA, FALSE);
        folder_ = std::wstring(dir) + L"\\Mnemora";
        path_ = folder_ + L"\\Mnemora.ini";
        saved_ = ReadFileBytes(path_);
    }
    ~AppDataIniGuard() {
        if (saved_) {
            WriteFileBytes(path_, *saved_);
        } else {
            DeleteFileW(path_.c_str());
            RemoveDirectoryW(folder_.c_str());  // only when it is empty
        }
    }
    AppDataIniGuard(const AppDataIniGuard&) = delete;
    AppDataIniGuard& operator=(const AppDataIniGuard&) = delete;

private:
    std::wstring folder_, path_;
    std::optional<std::string> saved_;
};

inline std::wstring TabText(HWND tabs, int index) {
    constexpr size_t kChars = 128;
    RemoteBlock block(tabs, sizeof(TCITEMW) + kChars * sizeof(wchar_t));
    if (!block.Valid()) return L"<no remote memory>";
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = reinterpret_cast<wchar_t*>(block.Address(sizeof(TCITEMW)));
    item.cchTextMax = kChars;
    const wchar_t zero = 0;
    block.Write(0, &item, sizeof(item));
    block.Write(sizeof(TCITEMW), &zero, sizeof(zero));
    if (!Send(tabs, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(block.Address())).value_or(0))
        return L"<no item>";
    return block.ReadText(sizeof(TCITEMW), kChars);
}

}  // namespace e2e
