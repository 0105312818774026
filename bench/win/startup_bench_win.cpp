// Start-up time of window programs side by side, in one run:
//   startup_bench_win.exe PROGRAM.exe YARDSTICK.exe [STARTS] [FLOOR.exe]
// Starts each program STARTS times (default 10), rotating which goes first,
// and measures from CreateProcess until the process has a visible top-level
// window ("visible") and until that window also answers a message (its
// thread has reached its message loop: "answering"). Each program is ended
// after its measurement. Prints every start, the medians and best times, and
// the ratio of the medians (PROGRAM / YARDSTICK). With FLOOR, a program that
// only shows PROGRAM's own window template, it also prints the floor's
// figures and how the ratio splits: FLOOR / YARDSTICK is what the window's
// design costs, PROGRAM / FLOOR what the program's own set-up adds.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

struct Timing {
    double visibleMs = -1;
    double answeringMs = -1;
};

double Ms(LARGE_INTEGER from, LARGE_INTEGER to) {
    static LARGE_INTEGER freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(freq.QuadPart);
}

struct Search {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindVisible(HWND hwnd, LPARAM param) {
    auto* s = reinterpret_cast<Search*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == s->pid && IsWindowVisible(hwnd)) {
        s->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

Timing StartOnce(const std::wstring& exe) {
    Timing t;
    std::wstring cmd = L"\"" + exe + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION pi{};
    const std::wstring folder = FolderOf(exe);
    LARGE_INTEGER start, now;
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi)) {
        std::fwprintf(stderr, L"cannot start %ls (%lu)\n", exe.c_str(), GetLastError());
        return t;
    }
    Search s{pi.dwProcessId, nullptr};
    for (;;) {
        EnumWindows(&FindVisible, reinterpret_cast<LPARAM>(&s));
        QueryPerformanceCounter(&now);
        if (s.found) break;
        if (Ms(start, now) > 30000 || WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) break;
        Sleep(1);
    }
    if (s.found) {
        t.visibleMs = Ms(start, now);
        DWORD_PTR answer = 0;
        if (SendMessageTimeoutW(s.found, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &answer)) {
            QueryPerformanceCounter(&now);
            t.answeringMs = Ms(start, now);
        }
    }
    // Let it settle a moment, then end it the hard way: no program gets to
    // linger and hold its single-instance mutex into the next start.
    Sleep(200);
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    Sleep(300);
    return t;
}

double Median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Best(const std::vector<double>& v) { return v.empty() ? -1 : *std::min_element(v.begin(), v.end()); }

struct Series {
    std::vector<double> visible, answering;
    void Add(const Timing& t) {
        if (t.visibleMs >= 0) visible.push_back(t.visibleMs);
        if (t.answeringMs >= 0) answering.push_back(t.answeringMs);
    }
};

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv) return 2;
    if (argc < 3) {
        std::fwprintf(stderr, L"usage: startup_bench_win PROGRAM.exe YARDSTICK.exe [STARTS] [FLOOR.exe]\n");
        return 2;
    }
    std::vector<std::wstring> exes{argv[1], argv[2]};
    const int starts = argc > 3 ? std::max(1, _wtoi(argv[3])) : 10;
    if (argc > 4) exes.push_back(argv[4]);
    const size_t n = exes.size();
    // One start of each first: the file cache and Wine's own libraries warm up.
    for (size_t k = n; k-- > 0;) StartOnce(exes[k]);
    std::vector<Series> series(n);
    for (int i = 0; i < starts; ++i) {
        std::vector<Timing> t(n);
        // Each program goes first in turn.
        for (size_t k = 0; k < n; ++k) {
            const size_t which = (k + static_cast<size_t>(i)) % n;
            t[which] = StartOnce(exes[which]);
        }
        for (size_t k = 0; k < n; ++k) series[k].Add(t[k]);
        std::printf("start %2d   program visible %7.1f ms answering %7.1f ms   yardstick visible %7.1f ms answering %7.1f ms",
                    i + 1, t[0].visibleMs, t[0].answeringMs, t[1].visibleMs, t[1].answeringMs);
        if (n > 2) std::printf("   floor visible %7.1f ms answering %7.1f ms", t[2].visibleMs, t[2].answeringMs);
        std::printf("\n");
    }
    const char* names[] = {"program", "yardstick", "floor"};
    for (size_t k = 0; k < n; ++k)
        std::printf("%-10s visible median %7.1f ms best %7.1f ms   answering median %7.1f ms best %7.1f ms\n", names[k],
                    Median(series[k].visible), Best(series[k].visible), Median(series[k].answering),
                    Best(series[k].answering));
    auto ratio = [&](size_t a, size_t b, const char* label) {
        const double va = Median(series[a].visible), vb = Median(series[b].visible);
        const double aa = Median(series[a].answering), ab = Median(series[b].answering);
        if (va > 0 && vb > 0) std::printf("%s visible %.2f   answering %.2f\n", label, va / vb, aa / ab);
    };
    ratio(0, 1, "ratio     ");
    if (n > 2) {
        ratio(2, 1, "ratio floor / yardstick (the window's design)     ");
        ratio(0, 2, "ratio program / floor (the program's own set-up)  ");
    }
    return 0;
}
