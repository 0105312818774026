// A clean over many processes: the working-set area over dummy processes
// (each holds a few touched megabytes), run on the clean worker while a
// window's GUI thread is probed with WM_GETTEXT every 5 ms. Prints our own
// time per area and the window's slowest answer; asserts nothing.
//
//   clean_bench_win [areas]       areas as in the INI (default "ws")
//   MNEMORA_CLEAN_BENCH_PROCS     dummy processes (default 200)
//   MNEMORA_CLEAN_BENCH_ROUNDS    cleans in a row (default 5)
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "reclaim/clean_options.h"
#include "reclaim/clean_worker_win.h"
#include "reclaim/memory_area.h"

namespace {

// Starts copies of its own executable as dummies, waits until they report in through a named
// semaphore, then runs the cleans one after another while the main thread keeps pumping messages
// for its window. A finished clean reaches that window as a message, whose handler stores the
// report the main loop is polling for. Meanwhile a probe thread times the same window's answers
// and keeps the samples taken while a round is marked as measuring. The collected times become
// medians and maxima at the end, and a named event then lets the dummies exit.
constexpr wchar_t kReady[] = L"Local\\MnemoraCleanBenchReady";
constexpr wchar_t kEnd[] = L"Local\\MnemoraCleanBenchEnd";
constexpr size_t kDummyBytes = 4u << 20;

// Unset, empty, zero or non-numeric text all give the fallback, so a count of 0 cannot be asked
// for.
size_t EnvSize(const char* name, size_t fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    const unsigned long long n = std::strtoull(v, nullptr, 10);
    return n ? static_cast<size_t>(n) : fallback;
}

// A dummy: touches its megabytes, says so, and waits for the end.
int Dummy() {
    // Opened, not created: the parent must have made both objects before it starts a dummy,
    // otherwise the dummy exits with 1.
    HANDLE ready = OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, kReady);
    HANDLE end = OpenEventW(SYNCHRONIZE, FALSE, kEnd);
    if (!ready || !end) return 1;
    std::vector<char> memory(kDummyBytes);
    for (size_t i = 0; i < memory.size(); i += 4096) memory[i] = static_cast<char>(i);
    ReleaseSemaphore(ready, 1, nullptr);
    WaitForSingleObject(end, INFINITE);
    return memory[4096] == 0 ? 2 : 0;
}

// Takes a copy because it sorts. The index is q times the size, cut down to a whole number and
// capped at the last element: with 5 samples, 0.5 gives 2.5 and so index 2, the middle one, while
// 1.0 gives 5, capped to 4, the largest. No samples give 0.
double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

// Set in WindowProc and read in main, both on the thread that created the window, so it needs no
// lock.
std::unique_ptr<CleanReport> g_report;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kMsgCleanDone) {
        // The message hands over ownership of the report; it is freed at the next reset.
        g_report.reset(reinterpret_cast<CleanReport*>(lParam));
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before any set-up, or each dummy would start dummies of its own.
    if (argc > 1 && std::string(argv[1]) == "dummy") return Dummy();
    const size_t count = EnvSize("MNEMORA_CLEAN_BENCH_PROCS", 200);
    const size_t rounds = EnvSize("MNEMORA_CLEAN_BENCH_ROUNDS", 5);
    std::u16string areasText = u"ws";
    if (argc > 1) areasText.assign(argv[1], argv[1] + std::strlen(argv[1]));
    const AreaMask areas = ParseAreaList(std::u16string_view(areasText));

    // The dummies, in a job that ends them whatever happens here.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limit{};
    limit.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limit, sizeof limit);
    HANDLE ready = CreateSemaphoreW(nullptr, 0, 100000, kReady);
    // Manual reset, so a single SetEvent releases all waiting dummies rather than one.
    HANDLE end = CreateEventW(nullptr, TRUE, FALSE, kEnd);
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::vector<HANDLE> children;
    const DWORD spawnStart = GetTickCount();
    for (size_t i = 0; i < count; ++i) {
        // Built anew each time because CreateProcessW may write into the command line buffer; the
        // quotes keep a path with spaces in one piece.
        std::wstring cmd = L"\"" + std::wstring(self) + L"\" dummy";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(self, cmd.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &si, &pi))
            break;
        // The child is still suspended here, so it belongs to the job before it runs any code.
        AssignProcessToJobObject(job, pi.hProcess);
        ResumeThread(pi.hThread);
        CloseHandle(pi.hThread);
        children.push_back(pi.hProcess);
    }
    // Counts one semaphore release per dummy and gives up at the first wait that lasts 60 s, so
    // this can end below the number started.
    size_t up = 0;
    while (up < children.size() && WaitForSingleObject(ready, 60000) == WAIT_OBJECT_0) ++up;
    std::printf("%zu dummy processes of %zu MB each up in %.1f s\n", up, kDummyBytes >> 20,
                (GetTickCount() - spawnStart) / 1000.0);

    WNDCLASSW wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"MnemoraCleanBench";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"clean", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320, 200,
                                  nullptr, nullptr, wc.hInstance, nullptr);

    std::vector<double> delays;
    std::atomic<bool> probing{true}, measuring{false};
    std::thread probe([&] {
        LARGE_INTEGER f, a, b;
        QueryPerformanceFrequency(&f);
        while (probing) {
            wchar_t buffer[64];
            QueryPerformanceCounter(&a);
            DWORD_PTR result = 0;
            // A message from another thread is answered only when the window's thread next handles
            // messages, so the time taken shows how long that thread was held up.
            SendMessageTimeoutW(window, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(buffer), SMTO_NORMAL, 60000, &result);
            QueryPerformanceCounter(&b);
            // Checked after the answer, so a probe sent just before a round but answered within it
            // counts too.
            if (measuring)
                delays.push_back(1000.0 * static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(f.QuadPart));
            Sleep(5);
        }
    });

    CCleanWorker worker;
    CleanOptions options;
    std::vector<std::vector<double>> areaMs(kAreaCount);
    std::vector<double> wallMs;
    uint32_t trimmed = 0, skipped = 0;
    MSG msg;
    for (size_t round = 0; round < rounds; ++round) {
        // Cleared before the start, so the wait below can only end on this round's report.
        g_report.reset();
        measuring = true;
        const DWORD start = GetTickCount();
        if (!worker.StartClean(window, areas, options, CleanOrigin::Automatic)) {
            std::printf("the clean did not start\n");
            break;
        }
        while (!g_report) {
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            // Wakes on input or after 10 ms, so the report is checked again even when no message
            // comes.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
        wallMs.push_back(static_cast<double>(GetTickCount() - start));
        measuring = false;
        for (const CleanRow& row : g_report->rows) {
            // Indexed by area id; an area that never reports a row keeps an empty list and is left
            // out of the printout.
            areaMs[static_cast<size_t>(row.id)].push_back(row.result.ms);
            if (row.id == AreaId::WorkingSets) {
                // Overwritten each round, so the printed counts are those of the last clean.
                trimmed = row.result.items;
                skipped = row.result.skipped;
            }
        }
        while (worker.Busy()) Sleep(1);
    }
    probing = false;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    // The probe appends to delays without a lock, so it must have ended before the figures are
    // read.
    probe.join();

    std::printf("%zu cleans of \"%ls\"; the working-set area trimmed %u processes and left %u alone "
                "(batches of %u, %u ms pauses)\n",
                wallMs.size(), reinterpret_cast<const wchar_t*>(AreaListText(areas).c_str()), trimmed, skipped,
                options.batchSize, options.batchPauseMs);
    for (const AreaInfo& a : AllAreas()) {
        const std::vector<double>& v = areaMs[static_cast<size_t>(a.id)];
        if (v.empty()) continue;
        std::printf("area %-9s our own work: median %7.2f ms   slowest %7.2f ms\n", std::string(a.shortName).c_str(),
                    Percentile(v, 0.5), Percentile(v, 1.0));
    }
    std::printf("whole clean (pauses included): median %.0f ms   slowest %.0f ms\n", Percentile(wallMs, 0.5),
                Percentile(wallMs, 1.0));
    std::printf("gui    clean  slowest answer %7.2f ms   99th %6.2f ms   median %5.2f ms   (%zu probes)\n",
                Percentile(delays, 1.0), Percentile(delays, 0.99), Percentile(delays, 0.5), delays.size());

    SetEvent(end);
    // One call can wait on at most 64 handles, so with 200 dummies only the first 64 are waited
    // for.
    WaitForMultipleObjects(static_cast<DWORD>(std::min<size_t>(children.size(), MAXIMUM_WAIT_OBJECTS)),
                           children.data(), TRUE, 10000);
    for (HANDLE h : children) CloseHandle(h);
    // Closing the last handle to the job ends any dummy still running.
    CloseHandle(job);
    DestroyWindow(window);
    return 0;
}
