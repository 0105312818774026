/*
 * Runs a program under test from a private copy of its exe and works its windows from another
 * process. The usual path is CopyExe, Process::Start, then WaitForWindow with the process id and a
 * predicate, which gives the HWND that the text, input and picture helpers take. Input is mostly
 * posted and so returns before the target has acted; WaitUntil and HoldsFor are the polling loops
 * for seeing its effect. Messages that need an answer go out with a time limit, so a hung target
 * cannot hold up the caller for good. Failures come back in the return value: an empty string,
 * nullopt, false, -1 or a null handle.
 */
#include "driver.h"

#include <cstdio>

#include <atomic>
#include <cstring>
#include <memory>

namespace e2e {

// --- Paths -----------------------------------------------------------------

std::wstring Env(const wchar_t* name) {
    // With no buffer the call returns the size including the terminator, and the second call
    // returns the length without it. For "abc" n is 4, then 3, so the resize drops the trailing
    // null.
    DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
    if (n == 0) return {};
    std::wstring value(n, L'\0');
    n = GetEnvironmentVariableW(name, value.data(), n);
    value.resize(n);
    return value;
}

std::wstring UnixToWinePath(const std::wstring& unixPath) {
    if (unixPath.empty()) return unixPath;
    // Wine maps the Unix root to drive Z:; a Windows path (a native build
    // passes "C:/...") only gets backslashes.
    std::wstring out = unixPath[0] == L'/' ? L"Z:" + unixPath : unixPath;
    // Trailing backslashes are cut because callers append "\\name" themselves. Stopping at three
    // characters keeps a drive root whole: "/a/b/" becomes "Z:\a\b", while "/" stays "Z:\".
    for (auto& c : out)
        if (c == L'/') c = L'\\';
    while (out.size() > 3 && out.back() == L'\\') out.pop_back();
    return out;
}

std::wstring BuildDir() { return UnixToWinePath(Env(L"MNEMORA_BUILD")); }
std::wstring ExePath() { return UnixToWinePath(Env(L"MNEMORA_EXE")); }

// Expects an absolute path with a drive letter, since the scan starts behind "Z:\". For "Z:\a\b"
// it stops at index 4 and creates "Z:\a", then at index 6, the end, and creates the whole path.
static bool MakeDirs(const std::wstring& path) {
    // Walk forward creating each level; existing levels are fine.
    for (size_t pos = 3; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == L'\\') {
            std::wstring part = path.substr(0, pos);
            if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
                return false;
        }
    }
    return true;
}

std::wstring FreshWorkDir(const std::wstring& tag) {
    // Shared by all calls in this process; the process id in the name keeps parallel runs apart.
    static std::atomic<int> counter{0};
    std::wstring build = BuildDir();
    if (build.empty()) return {};
    for (;;) {
        std::wstring dir = build + L"\\e2e-work\\" + tag + L"-" +
                           std::to_wstring(GetCurrentProcessId()) + L"-" +
                           std::to_wstring(++counter);
        // A folder may be left from an earlier run that had the same process id. Going round again
        // raises the counter, so an old folder is never reused.
        if (GetFileAttributesW(dir.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
        return MakeDirs(dir) ? dir : std::wstring{};
    }
}

std::wstring CopyExe(const std::wstring& fileName) {
    std::wstring src = ExePath();
    // The folder is named after the file without its last extension. A name without a dot is taken
    // whole, because substr then gets npos as its length.
    std::wstring tag = fileName.substr(0, fileName.find_last_of(L'.'));
    std::wstring dir = FreshWorkDir(tag);
    if (src.empty() || dir.empty()) return {};
    std::wstring dst = dir + L"\\" + fileName;
    return CopyFileW(src.c_str(), dst.c_str(), FALSE) ? dst : std::wstring{};
}

// --- Files -----------------------------------------------------------------

namespace {
struct HandleCloser {
    void operator()(HANDLE h) const {
        if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

UniqueHandle OpenFile(const std::wstring& path, bool write) {
    HANDLE h = CreateFileW(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ,
                           nullptr, write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, which is not null. Turning it into null
    // lets callers test the result with a plain !f.
    return UniqueHandle(h == INVALID_HANDLE_VALUE ? nullptr : h);
}
}  // namespace

std::optional<std::string> ReadFileBytes(const std::wstring& path) {
    UniqueHandle f = OpenFile(path, false);
    if (!f) return std::nullopt;
    LARGE_INTEGER size{};
    // The limit keeps the size within int and DWORD range, so each request below fits in one
    // ReadFile count. An empty file is no failure: it skips the loop and gives an empty string.
    if (!GetFileSizeEx(f.get(), &size) || size.QuadPart > 0x7fffffff) return std::nullopt;
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        DWORD want = static_cast<DWORD>(bytes.size() - done);
        // A successful read of zero bytes means the file ended before the size measured above.
        // Without that test the loop would never finish.
        if (!ReadFile(f.get(), bytes.data() + done, want, &got, nullptr) || got == 0)
            return std::nullopt;
        done += got;
    }
    return bytes;
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    // Opening for writing already empties the file, so a failure further down leaves it truncated
    // or partly written.
    UniqueHandle f = OpenFile(path, true);
    if (!f) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD put = 0;
        DWORD want = static_cast<DWORD>(bytes.size() - done);
        if (!WriteFile(f.get(), bytes.data() + done, want, &put, nullptr) || put == 0) return false;
        done += put;
    }
    return true;
}

int CountInFile(const std::wstring& path, const std::string& needle) {
    auto bytes = ReadFileBytes(path);
    // An empty needle is refused because the search below would advance by zero and never end. For
    // needle "aa" in "aaaa" the matches are at 0 and 2, so the count is 2.
    if (!bytes || needle.empty()) return -1;
    int count = 0;
    for (size_t pos = bytes->find(needle); pos != std::string::npos;
         pos = bytes->find(needle, pos + needle.size()))
        ++count;
    return count;
}

bool PatchFirstOccurrence(const std::wstring& path, const std::string& needle,
                          size_t offsetInNeedle, char value) {
    // Keeps the write inside the match, and also turns away an empty needle, since 0 >= 0. The
    // whole file is read and written back with one byte changed, so its length stays the same.
    if (offsetInNeedle >= needle.size()) return false;
    auto bytes = ReadFileBytes(path);
    if (!bytes) return false;
    size_t pos = bytes->find(needle);
    if (pos == std::string::npos) return false;
    (*bytes)[pos + offsetInNeedle] = value;
    return WriteFileBytes(path, *bytes);
}

// --- Processes -------------------------------------------------------------

Process::~Process() { Kill(); }

Process::Process(Process&& other) noexcept
    : process_(other.process_), job_(other.job_), pid_(other.pid_) {
    // The source must let go of its handles, or its destructor would end the process that now
    // belongs to this object.
    other.process_ = nullptr;
    other.job_ = nullptr;
    other.pid_ = 0;
}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        // The process held so far is ended before the new one is taken over, so assigning to a
        // Process that is still running terminates it.
        Kill();
        process_ = other.process_;
        job_ = other.job_;
        pid_ = other.pid_;
        other.process_ = nullptr;
        other.job_ = nullptr;
        other.pid_ = 0;
    }
    return *this;
}

Process Process::Start(const std::wstring& exe, const std::wstring& args, int showCmd) {
    Process p;
    // The quotes keep a path with spaces together as the first argument. The string must stay a
    // writable local, because CreateProcessW may modify the command line buffer.
    std::wstring cmd = L"\"" + exe + L"\"";
    if (!args.empty()) cmd += L" " + args;
    std::wstring dir = exe.substr(0, exe.find_last_of(L'\\'));

    STARTUPINFOW si{};
    si.cb = sizeof(si);
    // Without this flag the new process would ignore wShowWindow.
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = static_cast<WORD>(showCmd);
    PROCESS_INFORMATION pi{};
    // A just-copied exe can be refused for a moment under load; a start that
    // still fails after a few tries is reported by the caller.
    bool started = false;
    for (int attempt = 0; attempt < 4 && !started; ++attempt) {
        // Waits only between tries, so four failures add 750 ms of sleep in total. The caller then
        // gets a Process whose Valid() is false.
        if (attempt > 0) Sleep(250);
        // Started suspended so that it joins the job before running any code. Otherwise it could
        // start a child first, and that child would be outside the job.
        started = CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                                 dir.c_str(), &si, &pi) != FALSE;
        if (!started) fprintf(stderr, "start of %ls failed (error %lu)\n", exe.c_str(), GetLastError());
    }
    if (!started) return p;

    // Best effort: a job with kill-on-close also ends what the program starts.
    p.job_ = CreateJobObjectW(nullptr, nullptr);
    if (p.job_) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!SetInformationJobObject(p.job_, JobObjectExtendedLimitInformation, &limits,
                                     sizeof(limits)) ||
            !AssignProcessToJobObject(p.job_, pi.hProcess)) {
            // Closing the job here does not end the new process, because it did not get into the
            // job. Kill then has only TerminateProcess to work with, and children are not covered.
            CloseHandle(p.job_);
            p.job_ = nullptr;
        }
    }
    ResumeThread(pi.hThread);
    CloseHandle(pi.hThread);
    // From here the Process owns this handle. It also keeps the exit code readable and the process
    // id from being reused until Reset closes it.
    p.process_ = pi.hProcess;
    p.pid_ = pi.dwProcessId;
    return p;
}

bool Process::Running() const {
    // A process handle is signalled once the process has ended, so a zero wait that times out
    // means it is still running.
    return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

std::optional<DWORD> Process::WaitExit(DWORD timeoutMs) const {
    // The wait comes first because GetExitCodeProcess also succeeds on a live process, with
    // STILL_ACTIVE as the code. A timeoutMs of 0 just asks whether it has ended.
    if (!process_ || WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    if (!GetExitCodeProcess(process_, &code)) return std::nullopt;
    return code;
}

void Process::Kill() {
    if (process_) {
        if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
            // The job takes the children along; the call after it covers a process without a job.
            // Termination is asynchronous, so the wait, at most 10 seconds, lets the process go
            // before its files are touched again.
            if (job_) TerminateJobObject(job_, 1);
            TerminateProcess(process_, 1);
            WaitForSingleObject(process_, 10000);
        }
    }
    // Runs even when the process has already exited, since children may still be alive in the job.
    // It leaves the object empty, so a second Kill does nothing.
    Reset();
}

void Process::Reset() {
    if (job_) CloseHandle(job_);  // kill-on-close ends any child still in the job
    if (process_) CloseHandle(process_);
    job_ = nullptr;
    process_ = nullptr;
    pid_ = 0;
}

// --- Windows ---------------------------------------------------------------

namespace {
// Enumeration callbacks are named functions: on x86 they must be stdcall,
// which a lambda is not.
struct WindowsOfCtx {
    DWORD pid;
    std::vector<HWND> found;
};
BOOL CALLBACK CollectWindowsOf(HWND hwnd, LPARAM lp) {
    auto* c = reinterpret_cast<WindowsOfCtx*>(lp);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    // The return value TRUE keeps the enumeration going, so every window of the process is
    // collected and not just the first.
    if (owner == c->pid) c->found.push_back(hwnd);
    return TRUE;
}
}  // namespace

std::vector<HWND> TopLevelWindows(DWORD pid) {
    WindowsOfCtx ctx{pid, {}};
    EnumWindows(CollectWindowsOf, reinterpret_cast<LPARAM>(&ctx));
    return ctx.found;
}

// Works on a snapshot, so a window may be gone by the time the caller uses it. An empty pred
// accepts the first window found.
HWND FindWindowOf(DWORD pid, const WindowPred& pred) {
    for (HWND hwnd : TopLevelWindows(pid))
        if (!pred || pred(hwnd)) return hwnd;
    return nullptr;
}

HWND WaitForWindow(DWORD pid, const WindowPred& pred, DWORD timeoutMs) {
    HWND found = nullptr;
    // The lambda stores each result in found, so after a time-out it holds the null of the last
    // poll.
    WaitUntil([&] { return (found = FindWindowOf(pid, pred)) != nullptr; }, timeoutMs);
    return found;
}

bool WaitUntil(const std::function<bool()>& pred, DWORD timeoutMs, DWORD stepMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        // The condition is tested before the clock, so it runs at least once, even with timeoutMs
        // 0, and once more after the last sleep. A slow pred can take the call past its limit.
        if (pred()) return true;
        if (GetTickCount64() >= end) return false;
        Sleep(stepMs);
    }
}

bool HoldsFor(const std::function<bool()>& pred, DWORD periodMs, DWORD stepMs) {
    const ULONGLONG end = GetTickCount64() + periodMs;
    for (;;) {
        // The reverse of WaitUntil: the first false ends it at once. A change that comes and goes
        // between two polls is not noticed.
        if (!pred()) return false;
        if (GetTickCount64() >= end) return true;
        Sleep(stepMs);
    }
}

std::wstring ClassNameOf(HWND hwnd) {
    wchar_t buf[256] = {};
    int n = GetClassNameW(hwnd, buf, 256);
    return std::wstring(buf, n > 0 ? n : 0);
}

std::wstring TextOf(HWND hwnd, DWORD timeoutMs) {
    if (!hwnd) return {};
    DWORD_PTR len = 0;
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                             timeoutMs, &len)) {
        // A busy window: the title the system keeps is still readable.
        wchar_t buf[512] = {};
        int n = GetWindowTextW(hwnd, buf, 512);
        return std::wstring(buf, n > 0 ? n : 0);
    }
    // WM_GETTEXT counts the terminator in the buffer size it is given but not in its answer. For
    // "OK" len is 2, the buffer 3 and got 2.
    std::wstring text(len + 1, L'\0');
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG | SMTO_BLOCK, timeoutMs, &got))
        return {};
    // The text can change between the two messages, and the reported length may be larger than the
    // real one, so the smaller value decides.
    text.resize(got <= len ? got : len);
    return text;
}

std::wstring ControlText(HWND dialog, int id) {
    HWND ctl = GetDlgItem(dialog, id);
    return ctl ? TextOf(ctl) : std::wstring{};
}

namespace {
BOOL CALLBACK LongestStaticText(HWND child, LPARAM lp) {
    auto* best = reinterpret_cast<std::wstring*>(lp);
    // Window class names are not case-sensitive, hence the comparison that ignores case. Returning
    // TRUE for skipped children moves on to the next one.
    if (_wcsicmp(ClassNameOf(child).c_str(), L"Static") != 0) return TRUE;
    if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) return TRUE;
    std::wstring t = TextOf(child);
    if (t.size() > best->size()) *best = t;
    return TRUE;
}
}  // namespace

std::wstring MessageBoxText(HWND box) {
    // The message text is the static control 0xFFFF; when that is missing
    // take the longest text of any static child that is not the icon.
    std::wstring text = ControlText(box, 0xFFFF);
    if (!text.empty()) return text;
    std::wstring best;
    EnumChildWindows(box, LongestStaticText, reinterpret_cast<LPARAM>(&best));
    return best;
}

WindowPred TitleIs(const std::wstring& title) {
    // The title is captured by value because the predicate can outlive the argument. Each test may
    // wait for TextOf's time-out if the window is busy.
    return [title](HWND h) { return TextOf(h) == title; };
}
WindowPred TitleStartsWith(const std::wstring& prefix) {
    // With start position 0, rfind can match only at the very beginning, so this is a prefix test
    // that does not search the rest of the title.
    return [prefix](HWND h) { return TextOf(h).rfind(prefix, 0) == 0; };
}
WindowPred ClassIs(const std::wstring& className) {
    return [className](HWND h) { return ClassNameOf(h) == className; };
}
WindowPred Visible() {
    return [](HWND h) { return IsWindowVisible(h) != FALSE; };
}
WindowPred Hidden() {
    return [](HWND h) { return IsWindowVisible(h) == FALSE; };
}
WindowPred AllOf(std::vector<WindowPred> preds) {
    // Stops at the first predicate that fails, so putting Visible or ClassIs before a title test
    // avoids sending messages to windows that are ruled out anyway. An empty list accepts every
    // window.
    return [preds = std::move(preds)](HWND h) {
        for (const auto& p : preds)
            if (!p(h)) return false;
        return true;
    };
}
WindowPred DialogClass() { return ClassIs(L"#32770"); }

// --- Input -----------------------------------------------------------------

std::optional<LRESULT> Send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, DWORD timeoutMs) {
    DWORD_PTR result = 0;
    // The window's own answer goes into result, so a reply of 0 is still a value and differs from
    // nullopt.
    if (!SendMessageTimeoutW(hwnd, msg, wp, lp, SMTO_ABORTIFHUNG | SMTO_BLOCK, timeoutMs, &result))
        return std::nullopt;
    return static_cast<LRESULT>(result);
}

bool Post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return PostMessageW(hwnd, msg, wp, lp) != FALSE;
}

bool PostCommand(HWND hwnd, int id) {
    HWND ctl = GetDlgItem(hwnd, id);
    // Sent as a button would notify its parent: id in the low word, BN_CLICKED in the high word.
    // Without such a control the handle is null, as it is for menu commands. True means queued,
    // not handled.
    return Post(hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(ctl));
}

bool ClickButton(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    // Posted, so a button whose handler opens a modal window cannot block us.
    if (button) return Post(button, BM_CLICK, 0, 0);
    return PostCommand(dialog, id);
}

// --- Pictures --------------------------------------------------------------

namespace {
// A DC from GetDC has to be given back with ReleaseDC, while one from CreateCompatibleDC is
// destroyed with DeleteDC, so each kind has its own deleter.
struct DcReleaser {
    void operator()(HDC dc) const { ReleaseDC(nullptr, dc); }
};
struct DcDeleter {
    void operator()(HDC dc) const { DeleteDC(dc); }
};
struct GdiDeleter {
    void operator()(HGDIOBJ obj) const { DeleteObject(obj); }
};

bool SaveBmp24(const std::wstring& path, int width, int height, const uint8_t* rowsBottomUp,
               size_t stride) {
    BITMAPFILEHEADER fh{};
    BITMAPINFOHEADER ih{};
    ih.biSize = sizeof(ih);
    ih.biWidth = width;
    ih.biHeight = height;  // positive: rows stored bottom-up
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    ih.biCompression = BI_RGB;
    // The stride includes the row padding that BMP requires. A 10 by 2 picture has 32-byte rows,
    // so 64 bytes of pixels behind 54 bytes of headers, 118 in all.
    ih.biSizeImage = static_cast<DWORD>(stride * height);
    fh.bfType = 0x4D42;  // "BM"
    fh.bfOffBits = sizeof(fh) + sizeof(ih);
    fh.bfSize = fh.bfOffBits + ih.biSizeImage;
    std::string bytes(reinterpret_cast<const char*>(&fh), sizeof(fh));
    bytes.append(reinterpret_cast<const char*>(&ih), sizeof(ih));
    bytes.append(reinterpret_cast<const char*>(rowsBottomUp), stride * height);
    return WriteFileBytes(path, bytes);
}
}  // namespace

namespace {
// Copies rc (screen coordinates; for a hidden window, its window rectangle)
// into <build>\e2e-shots\<name>.bmp.
std::wstring SaveShot(HWND hidden, RECT rc, const std::wstring& name) {
    if (!hidden) {
        // Only the part on the screen can be copied.
        RECT screen{0, 0, GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
        screen.left = GetSystemMetrics(SM_XVIRTUALSCREEN);
        screen.top = GetSystemMetrics(SM_YVIRTUALSCREEN);
        // The metrics give a width and height, and the origin can be negative when a monitor lies
        // left of or above the primary one. With left -1920 and width 3840, right becomes 1920.
        screen.right += screen.left;
        screen.bottom += screen.top;
        IntersectRect(&rc, &rc, &screen);
    }
    const int w = rc.right - rc.left;
    const int h = rc.bottom - rc.top;
    // Also catches a window entirely off the screen, for which IntersectRect sets an empty
    // rectangle.
    if (w <= 0 || h <= 0) return {};

    std::unique_ptr<HDC__, DcReleaser> screenDc(GetDC(nullptr));
    if (!screenDc) return {};
    std::unique_ptr<HDC__, DcDeleter> memDc(CreateCompatibleDC(screenDc.get()));
    if (!memDc) return {};

    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    // A positive height makes the rows bottom-up, the order SaveBmp24 expects.
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    std::unique_ptr<void, GdiDeleter> dib(
        CreateDIBSection(memDc.get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dib || !bits) return {};
    HGDIOBJ old = SelectObject(memDc.get(), dib.get());
    BOOL copied = !hidden ? BitBlt(memDc.get(), 0, 0, w, h, screenDc.get(), rc.left, rc.top,
                                   SRCCOPY | CAPTUREBLT)
                          : PrintWindow(hidden, memDc.get(), 0);
    // GDI may batch drawing calls, so they must be flushed before the pixels are read directly
    // through bits.
    GdiFlush();
    // A bitmap cannot be deleted while selected into a DC, and dib is destroyed before memDc. The
    // pixels belong to dib, so they stay valid until the file is written.
    SelectObject(memDc.get(), old);
    if (!copied) return {};

    std::wstring dir = BuildDir() + L"\\e2e-shots";
    if (!MakeDirs(dir)) return {};
    std::wstring path = dir + L"\\" + name + L".bmp";
    // Rounds a row up to a multiple of 4 bytes, as the DIB section lays it out: for w = 10, 30 + 3
    // = 33 is cut to 32.
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
    return SaveBmp24(path, w, h, static_cast<const uint8_t*>(bits), stride) ? path
                                                                             : std::wstring{};
}

void FinishPainting(HWND hwnd) {
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    // WM_NULL does nothing but needs an answer from the window's thread. The result is ignored, so
    // a busy window is copied as it stands after at most 2 seconds here.
    Send(hwnd, WM_NULL, 0, 0, 2000);
}
}  // namespace

std::wstring Screenshot(HWND hwnd, const std::wstring& name) {
    RECT rc{};
    if (!hwnd || !GetWindowRect(hwnd, &rc)) return {};
    const bool visible = IsWindowVisible(hwnd) != FALSE;
    // Let the window finish painting before the copy.
    if (visible) FinishPainting(hwnd);
    // A null handle selects the copy from the screen; passing hwnd makes SaveShot use PrintWindow.
    return SaveShot(visible ? nullptr : hwnd, rc, name);
}

std::wstring Screenshot(const std::vector<HWND>& windows, const std::wstring& name) {
    RECT all{};
    bool any = false;
    for (HWND hwnd : windows) {
        RECT rc{};
        // Null, closed and hidden windows are left out without failing the call; only when none
        // remains is the result empty.
        if (!hwnd || !IsWindowVisible(hwnd) || !GetWindowRect(hwnd, &rc)) continue;
        FinishPainting(hwnd);
        if (any) {
            // Grows to the smallest rectangle around both: (0,0,100,50) and (90,20,200,120) give
            // (0,0,200,120).
            UnionRect(&all, &all, &rc);
        } else {
            all = rc;
            any = true;
        }
    }
    return any ? SaveShot(nullptr, all, name) : std::wstring{};
}

std::string Narrow(const std::wstring& text) {
    if (text.empty()) return {};
    // Passing the length explicitly leaves the terminator out of n and keeps embedded nulls. The
    // conversion functions reject a length of 0, which is why empty text returns early.
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

std::wstring Widen(const std::string& utf8) {
    if (utf8.empty()) return {};
    // Asks for the size first, as in Narrow, because the counts differ: the two UTF-8 bytes of "é"
    // become one UTF-16 unit.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

}  // namespace e2e
