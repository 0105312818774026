#pragma once
// End-to-end driver: starts copies of the real Mnemora.exe and watches and
// drives their windows from outside, the way a user (or the shell) would.
// MNEMORA_EXE (Unix path of the built exe) and MNEMORA_BUILD (Unix path of
// the build tree) come from the environment; Unix paths map to drive Z:.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// --- Paths -----------------------------------------------------------------

// Environment variable as UTF-16; empty when unset.
std::wstring Env(const wchar_t* name);
// "/a/b c" -> "Z:\a\b c"; a path with a drive letter only gets backslashes.
std::wstring UnixToWinePath(const std::wstring& unixPath);
// MNEMORA_BUILD and MNEMORA_EXE as Windows paths (empty when unset).
std::wstring BuildDir();
std::wstring ExePath();

// A fresh, empty folder <build>\e2e-work\<tag>-<n> (created; n counts up so
// no two calls in one run share a folder, and INI files never leak between tests).
std::wstring FreshWorkDir(const std::wstring& tag);
// Copies the built exe into a fresh work folder under the given file name;
// returns the copy's full path (empty on failure).
std::wstring CopyExe(const std::wstring& fileName);

// --- Files -----------------------------------------------------------------

std::optional<std::string> ReadFileBytes(const std::wstring& path);
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);
// Occurrences of needle in the file (non-overlapping), or -1 when unreadable.
int CountInFile(const std::wstring& path, const std::string& needle);
// Overwrites the byte at offsetInNeedle of the first occurrence of needle
// with value. False when the file cannot be read/written or has no occurrence.
bool PatchFirstOccurrence(const std::wstring& path, const std::string& needle,
                          size_t offsetInNeedle, char value);

// --- Processes -------------------------------------------------------------

// Owns a started process: the destructor ends it (TerminateProcess) and waits
// for it, so no test leaves a program behind even when an assertion fails.
class Process {
public:
    Process() = default;
    ~Process();
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts exe with the given argument tail ("" = none) in the exe's folder.
    // showCmd goes into STARTUPINFO (the program's nCmdShow).
    static Process Start(const std::wstring& exe, const std::wstring& args,
                         int showCmd = SW_SHOWNORMAL);

    bool Valid() const { return process_ != nullptr; }
    DWORD Pid() const { return pid_; }
    HANDLE Handle() const { return process_; }
    bool Running() const;
    // Exit code once the process has ended within timeoutMs; nullopt otherwise.
    std::optional<DWORD> WaitExit(DWORD timeoutMs) const;
    // Ends the process now and waits for it.
    void Kill();

private:
    void Reset();
    HANDLE process_ = nullptr;
    HANDLE job_ = nullptr;  // kills anything the program started, too
    DWORD pid_ = 0;
};

// --- Windows ---------------------------------------------------------------

using WindowPred = std::function<bool(HWND)>;

// Top-level windows of the process, hidden ones included.
std::vector<HWND> TopLevelWindows(DWORD pid);
// First top-level window of pid that satisfies pred, or nullptr.
HWND FindWindowOf(DWORD pid, const WindowPred& pred);
// Polls FindWindowOf until it finds one or timeoutMs pass.
HWND WaitForWindow(DWORD pid, const WindowPred& pred, DWORD timeoutMs);
// Polls pred every stepMs until it holds (true) or timeoutMs pass (false).
bool WaitUntil(const std::function<bool()>& pred, DWORD timeoutMs, DWORD stepMs = 50);
// True when pred held at every poll for the whole period.
bool HoldsFor(const std::function<bool()>& pred, DWORD periodMs, DWORD stepMs = 50);

std::wstring ClassNameOf(HWND hwnd);
// Window text through WM_GETTEXT with a time-out (works across processes).
std::wstring TextOf(HWND hwnd, DWORD timeoutMs = 2000);
// Text of the child control with the given id (empty when absent).
std::wstring ControlText(HWND dialog, int id);
// The message text of a standard message box.
std::wstring MessageBoxText(HWND box);

WindowPred TitleIs(const std::wstring& title);
WindowPred TitleStartsWith(const std::wstring& prefix);
WindowPred ClassIs(const std::wstring& className);
WindowPred Visible();
WindowPred Hidden();
WindowPred AllOf(std::vector<WindowPred> preds);
// A standard dialog-class window (message boxes and dialogs).
WindowPred DialogClass();

// --- Input -----------------------------------------------------------------

// SendMessageTimeout; nullopt when the target did not answer in time.
std::optional<LRESULT> Send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, DWORD timeoutMs = 5000);
bool Post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// Posts WM_COMMAND(id, BN_CLICKED) with the control's handle when it exists.
bool PostCommand(HWND hwnd, int id);
// BM_CLICK on the child button with that id; falls back to PostCommand
// when the dialog has no such child.
bool ClickButton(HWND dialog, int id);

// --- Pictures --------------------------------------------------------------

// Saves a 24-bit BMP of the window into <build>\e2e-shots\<name>.bmp and
// returns its path (empty on failure). Visible windows are copied from the
// screen as a user sees them; hidden ones are asked to print themselves.
std::wstring Screenshot(HWND hwnd, const std::wstring& name);
// One picture of the screen rectangle that holds all these visible windows
// (a menu with its open cascade), what lies between them included.
std::wstring Screenshot(const std::vector<HWND>& windows, const std::wstring& name);

// UTF-16 <-> UTF-8 for messages in test output and names.
std::string Narrow(const std::wstring& text);
std::wstring Widen(const std::string& utf8);

}  // namespace e2e
