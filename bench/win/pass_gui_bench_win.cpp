// How long the GUI thread takes to answer while a real pass runs: a window
// with the main window's pass controls, a 500 ms timer that refreshes memory
// figures the way timer 1 does, the pass worker with its helpers on real
// fresh blocks (a scripted memory status ends the fill after the given
// number of blocks, so the machine is not filled), and the working-set run
// that follows. A probe thread sends the window a WM_GETTEXT every 5 ms and
// records each answer's delay. Prints figures; asserts nothing.
//
//   pass_gui_bench_win
//   MNEMORA_GUI_BENCH_BLOCKS       blocks the fill writes (default 2)
//   MNEMORA_GUI_BENCH_BLOCK_BYTES  block size (default the pass's 1,024,000,000)
//   MNEMORA_GUI_BENCH_HELPERS      helper threads (default as the pass)
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/mem_status_win.h"
#include "engine/pass_worker_win.h"
#include "engine/sweep_pool.h"
#include "engine/working_set_run_win.h"
#include "lang/lang_archive.h"
#include "lang/lang_load_win.h"
#include "mainwnd/main_pass_view_win.h"
#include "mainwnd/main_texts.h"

namespace {

size_t EnvSize(const char* name, size_t fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    unsigned long long n = std::strtoull(v, nullptr, 10);
    return n ? static_cast<size_t>(n) : fallback;
}

constexpr UINT_PTR kTimer = 1;
HWND g_figures = nullptr;

// What timer 1 does on the GUI thread, reduced to the memory figures.
LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TIMER && wParam == kTimer) {
        MemStatus s;
        QueryMemStatus(s);
        MEMORYSTATUSEX ms{};
        ms.dwLength = sizeof ms;
        GlobalMemoryStatusEx(&ms);
        std::u16string text = FormatUInt64(PagesToKB(s.PhysicalAvailable, s.PageSize), 0, true) + u" KB";
        SetWindowTextW(g_figures, reinterpret_cast<const wchar_t*>(text.c_str()));
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND Child(HWND parent, const wchar_t* cls, int id, DWORD style, const wchar_t* text = L"") {
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 200, 24, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

// The main window's pass view, keeping the status lines it shows.
class CStatusKeepingView : public CMainPassView {
public:
    void SetStatusText(std::u16string_view text) override {
        {
            std::lock_guard<std::mutex> g(mutex);
            lines.emplace_back(text);
        }
        CMainPassView::SetStatusText(text);
    }
    std::mutex mutex;
    std::vector<std::u16string> lines;
};

}  // namespace

int main() {
    if (!LoadLangArchive()) {
        std::printf("language archive missing\n");
        return 1;
    }
    SetLangIndex(CLangArchive::kEnglish);
    ResolvePerformanceInfo();
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_TAB_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&icc);

    const size_t blocks = EnvSize("MNEMORA_GUI_BENCH_BLOCKS", 2);
    const size_t blockBytes = EnvSize("MNEMORA_GUI_BENCH_BLOCK_BYTES", 1024000000);
    const unsigned helpers = static_cast<unsigned>(EnvSize("MNEMORA_GUI_BENCH_HELPERS", 0));

    WNDCLASSW wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"MnemoraPassGuiBench";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"pass", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 400,
                                  nullptr, nullptr, wc.hInstance, nullptr);
    Child(window, WC_TABCONTROLW, kIdTabs, 0);
    Child(window, L"BUTTON", kIdStart, 0, L"Start optimization");
    Child(window, L"BUTTON", kIdPause, 0, L"Pause");
    HWND progress = Child(window, PROGRESS_CLASSW, kIdProgress, 0);
    SendMessageW(progress, PBM_SETRANGE, 0, MAKELPARAM(0, 1000));
    Child(window, L"EDIT", kIdLog, ES_MULTILINE | ES_READONLY);
    HWND status = Child(window, L"EDIT", kIdPassStatus, ES_READONLY);
    g_figures = Child(window, L"STATIC", 100, 0);
    SetTimer(window, kTimer, 500, nullptr);

    CStatusKeepingView view;
    view.SetWindow(window);
    std::atomic<size_t> queries{0};
    std::atomic<bool> reportDone{false};
    std::atomic<DWORD> fillEnd{0};
    PassWorkerOptions o;
    o.config.blockBytes = blockBytes;
    o.config.helperThreads = helpers;
    o.memStatus = [&](MemStatus& s) {
        QueryMemStatus(s);  // the real query, with its real cost
        const size_t n = ++queries;
        const uint64_t pages = s.PageSize ? blockBytes / s.PageSize : 0;
        s.PhysicalAvailable = n < blocks ? pages * 4 : pages / 2;
    };
    o.scheduleNextPass = [] {};
    o.afterFill = [&](const std::vector<void*>&) { fillEnd = GetTickCount(); };
    o.startWorkingSetRun = [&](ILogSink& log) {
        StartWorkingSetRun(&log, std::make_unique<CSystemWorkingSet>(), [&] { reportDone = true; });
    };
    CPassWorker worker(view, std::move(o));

    // The probe: the GUI thread's answer to a control read, every 5 ms.
    std::vector<double> delays;
    std::vector<DWORD> sentAt;  // tick count of each probe
    std::atomic<bool> probing{true}, probeDone{false};
    std::thread probe([&] {
        LARGE_INTEGER f, a, b;
        QueryPerformanceFrequency(&f);
        while (probing) {
            wchar_t buffer[128];
            QueryPerformanceCounter(&a);
            sentAt.push_back(GetTickCount());
            DWORD_PTR result = 0;
            SendMessageTimeoutW(status, WM_GETTEXT, 128, reinterpret_cast<LPARAM>(buffer), SMTO_NORMAL, 60000, &result);
            QueryPerformanceCounter(&b);
            delays.push_back(1000.0 * static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(f.QuadPart));
            Sleep(5);
        }
        probeDone = true;
    });

    // Idle figures first, then the pass.
    const DWORD idleStart = GetTickCount();
    size_t idleProbes = 0;
    MSG msg;
    while (GetTickCount() - idleStart < 2000) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    idleProbes = delays.size();
    const DWORD passStart = GetTickCount();
    worker.StartOrCancelPass();
    DWORD passEnd = 0;
    while (!reportDone) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        if (!passEnd && !worker.ThreadHandle()) passEnd = GetTickCount();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    const DWORD runEnd = GetTickCount();
    probing = false;
    // The probe may wait on a last answer.
    while (!probeDone) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(1);
    }
    probe.join();

    std::vector<double> idle(delays.begin(), delays.begin() + static_cast<long>(idleProbes));
    std::vector<double> pass(delays.begin() + static_cast<long>(idleProbes), delays.end());
    wchar_t last[128] = {};
    GetWindowTextW(status, last, 128);
    std::printf("pass of %zu blocks x %zu bytes, %u helpers + the pass thread: fill %.2f s, verify %.2f s, "
                "working-set run %.2f s\n",
                blocks, blockBytes, helpers ? helpers : DefaultHelperCount(std::thread::hardware_concurrency()),
                (fillEnd - passStart) / 1000.0, (passEnd - fillEnd) / 1000.0, (runEnd - passEnd) / 1000.0);
    std::printf("gui    idle   slowest answer %7.2f ms   99th %6.2f ms   median %5.2f ms   (%zu probes)\n",
                Percentile(idle, 1.0), Percentile(idle, 0.99), Percentile(idle, 0.5), idle.size());
    std::printf("gui    pass   slowest answer %7.2f ms   99th %6.2f ms   median %5.2f ms   (%zu probes)\n",
                Percentile(pass, 1.0), Percentile(pass, 0.99), Percentile(pass, 0.5), pass.size());
    // When the slowest answers came, counted from the pass start.
    std::vector<size_t> order;
    for (size_t i = idleProbes; i < delays.size(); ++i) order.push_back(i);
    std::sort(order.begin(), order.end(), [&](size_t x, size_t y) { return delays[x] > delays[y]; });
    std::printf("slowest at (ms after the start; fill ends %lu, verify ends %lu):",
                static_cast<unsigned long>(fillEnd - passStart), static_cast<unsigned long>(passEnd - passStart));
    for (size_t i = 0; i < order.size() && i < 5; ++i)
        std::printf("  %.0f ms @%ld", delays[order[i]], static_cast<long>(sentAt[order[i]] - passStart));
    std::printf("\nstatus lines:");
    for (const std::u16string& line : view.lines) std::printf(" | %ls", reinterpret_cast<const wchar_t*>(line.c_str()));
    std::printf("\nfinal status: %ls\n", last);
    DestroyWindow(window);
    return 0;
}
