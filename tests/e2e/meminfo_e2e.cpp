// The memory view of the real Mnemora.exe, watched from outside: the two
// history graphs as they appear on the screen, the twelve live figures
// against the system's own performance information, and the memory-module
// list on the "Memory Info" page.
#include <gtest/gtest.h>

#include "driver.h"
#include "main_window.h"

#include <commctrl.h>
#include <psapi.h>
#include <wbemidl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace e2e;

namespace {


constexpr int kMemGraphFrame = 1052;
constexpr int kCpuGraphFrame = 1044;

constexpr COLORREF kBackground = RGB(0, 44, 44);
constexpr COLORREF kGrid = RGB(66, 130, 133);
constexpr COLORREF kCyan = RGB(0, 255, 255);


// --- Pixels ----------------------------------------------------------------

struct Picture {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
    COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Draws into a top-down 32-bit picture through draw(dc).
template <class Draw>
Picture Render(int width, int height, Draw draw) {
    Picture p;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib && bits) {
        HGDIOBJ old = SelectObject(dc, dib);
        draw(dc, screen);
        GdiFlush();
        p.width = width;
        p.height = height;
        const auto* px = static_cast<const uint32_t*>(bits);
        for (int i = 0; i < width * height; ++i)
            p.pixels.push_back(RGB((px[i] >> 16) & 0xFF, (px[i] >> 8) & 0xFF, px[i] & 0xFF));
        SelectObject(dc, old);
        DeleteObject(dib);
    }
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return p;
}

// What the screen shows inside a window.
Picture Grab(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return Render(r.right - r.left, r.bottom - r.top, [&](HDC dc, HDC screen) {
        BitBlt(dc, 0, 0, r.right - r.left, r.bottom - r.top, screen, r.left, r.top, SRCCOPY | CAPTUREBLT);
    });
}

// Where a text drawn the graph's way (message font, cyan, top left) has
// fully cyan pixels.
std::vector<bool> TextMask(const std::wstring& text, int width, int height) {
    const Picture p = Render(width, height, [&](HDC dc, HDC) {
        RECT all{0, 0, width, height};
        HBRUSH bg = CreateSolidBrush(kBackground);
        FillRect(dc, &all, bg);
        DeleteObject(bg);
        NONCLIENTMETRICSW m{};
        m.cbSize = sizeof m;
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0);
        HFONT font = CreateFontIndirectW(&m.lfMessageFont);
        HGDIOBJ old = SelectObject(dc, font);
        SetTextColor(dc, kCyan);
        SetBkMode(dc, TRANSPARENT);
        DrawTextW(dc, text.c_str(), -1, &all, DT_SINGLELINE);
        SelectObject(dc, old);
        DeleteObject(font);
    });
    std::vector<bool> mask;
    for (COLORREF c : p.pixels) mask.push_back(c == kCyan);
    return mask;
}

// True when every fully cyan pixel of the text is cyan in the picture.
bool ShowsText(const Picture& pic, const std::wstring& text) {
    const std::vector<bool> mask = TextMask(text, pic.width, pic.height);
    const auto cyan = std::count(mask.begin(), mask.end(), true);
    if (cyan < 20) return false;
    for (size_t i = 0; i < mask.size(); ++i)
        if (mask[i] && pic.pixels[i] != kCyan) return false;
    return true;
}

// The graph window laid over a group box: a child of the dialog with the
// box's exact rectangle and no control id.
HWND GraphOver(HWND dialog, int frameId) {
    RECT frame{};
    GetWindowRect(GetDlgItem(dialog, frameId), &frame);
    struct Search {
        HWND dialog;
        RECT frame;
        HWND found = nullptr;
        // Named stdcall routine: on x86 a lambda does not convert to one.
        static BOOL CALLBACK Visit(HWND child, LPARAM lp) {
            auto* s = reinterpret_cast<Search*>(lp);
            RECT r{};
            GetWindowRect(child, &r);
            if (GetParent(child) == s->dialog && GetDlgCtrlID(child) == 0 && EqualRect(&r, &s->frame) &&
                IsWindowVisible(child)) {
                s->found = child;
                return FALSE;
            }
            return TRUE;
        }
    } s{dialog, frame};
    EnumChildWindows(dialog, &Search::Visit, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// x of the grid-coloured pixels of one row.
std::vector<int> GridColumns(const Picture& p, int y) {
    std::vector<int> xs;
    for (int x = 0; x < p.width; ++x)
        if (p.At(x, y) == kGrid) xs.push_back(x);
    return xs;
}

// --- System figures --------------------------------------------------------

PERFORMANCE_INFORMATION Performance() {
    PERFORMANCE_INFORMATION pi{};
    pi.cb = sizeof pi;
    GetPerformanceInfo(&pi, sizeof pi);
    return pi;
}

int MemoryPercent(const PERFORMANCE_INFORMATION& pi) {
    if (pi.PhysicalTotal == 0) return 0;
    return static_cast<int>(static_cast<double>(pi.PhysicalTotal - pi.PhysicalAvailable) /
                            static_cast<double>(pi.PhysicalTotal) * 100.0);
}

// Memory held and touched by the test itself, so the machine's load has a
// height the graph can show: at a load of one or two percent the line lies
// on the area's bottom edge, where no pixel of it is visible.
class LoadBallast {
public:
    explicit LoadBallast(int targetPercent) {
        const PERFORMANCE_INFORMATION pi = Performance();
        const int now = MemoryPercent(pi);
        if (now >= targetPercent || pi.PhysicalTotal == 0) return;
        // 64-bit arithmetic and pieces: an x86 driver has neither a 32-bit
        // size for it nor one free range that large.
        uint64_t left = static_cast<uint64_t>(pi.PhysicalTotal) * pi.PageSize / 100 * (targetPercent - now);
        while (left > 0) {
            const size_t piece = static_cast<size_t>(std::min<uint64_t>(left, kPiece));
            void* p = VirtualAlloc(nullptr, piece, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
            if (!p) break;
            std::memset(p, 0x5A, piece);
            blocks_.push_back(p);
            left -= piece;
        }
    }
    ~LoadBallast() {
        for (void* p : blocks_) VirtualFree(p, 0, MEM_RELEASE);
    }
    LoadBallast(const LoadBallast&) = delete;
    LoadBallast& operator=(const LoadBallast&) = delete;

private:
    static constexpr uint64_t kPiece = 64ull << 20;
    std::vector<void*> blocks_;
};

// Threads that keep every processor busy while they live: a busy process.
class CpuSpinners {
public:
    CpuSpinners() {
        SYSTEM_INFO si{};
        GetSystemInfo(&si);
        for (DWORD i = 0; i < si.dwNumberOfProcessors; ++i)
            if (HANDLE t = CreateThread(nullptr, 0, &Spin, const_cast<LONG*>(&stop_), 0, nullptr)) threads_.push_back(t);
    }
    ~CpuSpinners() {
        InterlockedExchange(&stop_, 1);
        for (HANDLE t : threads_) {
            WaitForSingleObject(t, INFINITE);
            CloseHandle(t);
        }
    }
    CpuSpinners(const CpuSpinners&) = delete;
    CpuSpinners& operator=(const CpuSpinners&) = delete;

private:
    static DWORD WINAPI Spin(void* param) {
        volatile LONG* stop = static_cast<volatile LONG*>(param);
        volatile uint64_t n = 0;
        while (!*stop) n = n + 1;
        return 0;
    }
    volatile LONG stop_ = 0;
    std::vector<HANDLE> threads_;
};

// Columns x0..x1 of the picture that hold no cyan pixel at or below row
// fromY and above the bottom row (where a line of a tiny value would hide).
std::vector<int> ColumnsWithoutLine(const Picture& p, int x0, int x1, int fromY) {
    std::vector<int> empty;
    for (int x = std::max(0, x0); x <= std::min(p.width - 1, x1); ++x) {
        bool cyan = false;
        for (int y = std::max(0, fromY); y < p.height - 1 && !cyan; ++y) cyan = p.At(x, y) == kCyan;
        if (!cyan) empty.push_back(x);
    }
    return empty;
}

uint64_t Kb(size_t pages, const PERFORMANCE_INFORMATION& pi) {
    return static_cast<uint64_t>(pages) * pi.PageSize / 1024;
}

// The figure id and its value from the system's own call.
std::map<int, uint64_t> Expected(const PERFORMANCE_INFORMATION& pi) {
    return {
        {1024, pi.ThreadCount},
        {1020, pi.HandleCount},
        {1027, pi.ProcessCount},
        {1004, Kb(pi.PhysicalTotal, pi)},
        {1008, Kb(pi.PhysicalAvailable, pi)},
        {1010, Kb(pi.SystemCache, pi)},
        {1012, Kb(pi.CommitTotal, pi)},
        {1015, Kb(pi.CommitLimit, pi)},
        {1017, Kb(pi.CommitPeak, pi)},
        {1029, Kb(pi.KernelTotal, pi)},
        {1030, Kb(pi.KernelPaged, pi)},
        {1032, Kb(pi.KernelNonpaged, pi)},
    };
}

// Digits grouped by threes with the user's separator.
std::wstring Grouped(uint64_t value) {
    wchar_t sep[8] = L",";
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, sep, 8);
    std::wstring digits = std::to_wstring(value);
    std::wstring out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += sep;
        out += digits[i];
    }
    return out;
}

std::optional<uint64_t> Number(const std::wstring& text) {
    std::wstring digits;
    for (wchar_t c : text)
        if (c >= L'0' && c <= L'9') digits += c;
    if (digits.empty()) return std::nullopt;
    return std::stoull(digits);
}

std::map<int, std::wstring> FigureTexts(HWND main) {
    std::map<int, std::wstring> out;
    for (int id : {1024, 1020, 1027, 1004, 1008, 1010, 1012, 1015, 1017, 1029, 1030, 1032})
        out[id] = ControlText(main, id);
    return out;
}

// --- WMI, read by the driver itself ----------------------------------------

struct Module {
    std::wstring text[4];  // Manufacturer, SerialNumber, DeviceLocator, PartNumber
    long number[2] = {};   // ConfiguredClockSpeed, Speed
};

std::vector<Module> WmiModules() {
    std::vector<Module> out;
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IMPERSONATE,
                         nullptr, EOAC_NONE, nullptr);
    IWbemLocator* locator = nullptr;
    IWbemServices* services = nullptr;
    IEnumWbemClassObject* items = nullptr;
    BSTR ns = SysAllocString(L"ROOT\\CIMV2");
    BSTR wql = SysAllocString(L"WQL");
    BSTR query = SysAllocString(L"SELECT * FROM Win32_PhysicalMemory");
    if (SUCCEEDED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                   reinterpret_cast<void**>(&locator))) &&
        SUCCEEDED(locator->ConnectServer(ns, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &services)) &&
        SUCCEEDED(services->ExecQuery(wql, query, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr,
                                      &items))) {
        for (;;) {
            IWbemClassObject* o = nullptr;
            ULONG n = 0;
            items->Next(WBEM_INFINITE, 1, &o, &n);
            if (n == 0 || !o) break;
            Module m;
            const wchar_t* texts[] = {L"Manufacturer", L"SerialNumber", L"DeviceLocator", L"PartNumber"};
            const wchar_t* numbers[] = {L"ConfiguredClockSpeed", L"Speed"};
            for (int i = 0; i < 4; ++i) {
                VARIANT v;
                VariantInit(&v);
                if (SUCCEEDED(o->Get(texts[i], 0, &v, nullptr, nullptr)) && v.vt == VT_BSTR && v.bstrVal)
                    m.text[i] = v.bstrVal;
                VariantClear(&v);
            }
            for (int i = 0; i < 2; ++i) {
                VARIANT v;
                VariantInit(&v);
                if (SUCCEEDED(o->Get(numbers[i], 0, &v, nullptr, nullptr)) && v.vt == VT_I4) m.number[i] = v.lVal;
                VariantClear(&v);
            }
            o->Release();
            out.push_back(m);
        }
    }
    if (items) items->Release();
    if (services) services->Release();
    if (locator) locator->Release();
    SysFreeString(ns);
    SysFreeString(wql);
    SysFreeString(query);
    CoUninitialize();
    return out;
}

// --- The program -----------------------------------------------------------

class MemInfoE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(ExePath().empty()) << "MNEMORA_EXE is not set";
        const std::wstring exe = CopyExe(L"Mnemora.exe");
        ASSERT_FALSE(exe.empty());
        process_ = Process::Start(exe, L"");
        ASSERT_TRUE(process_.Valid());
        main_ = WaitForWindow(process_.Pid(), VisibleMainDialog(), kWindowMs);
        ASSERT_NE(main_, nullptr) << "no visible main window";
        Send(main_, WM_NULL, 0, 0);
    }

    void TearDown() override {
        if (!main_) return;
        Post(main_, WM_SYSCOMMAND, 17, 0);
        EXPECT_TRUE(process_.WaitExit(kExitMs).has_value());
    }

    bool Shown(int id) const { return IsWindowVisible(GetDlgItem(main_, id)) != FALSE; }

    // A click in the middle of a tab, the way a user selects a page.
    bool ClickTab(int page) {
        HWND tabs = GetDlgItem(main_, kTabs);
        DWORD pid = 0;
        GetWindowThreadProcessId(tabs, &pid);
        HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (!process) return false;
        void* remote = VirtualAllocEx(process, nullptr, sizeof(RECT), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        RECT item{};
        SIZE_T done = 0;
        const bool ok = remote &&
                        Send(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(page), reinterpret_cast<LPARAM>(remote))
                            .value_or(0) &&
                        ReadProcessMemory(process, remote, &item, sizeof item, &done);
        if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
        CloseHandle(process);
        if (!ok) return false;
        const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
        Post(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
        Post(tabs, WM_LBUTTONUP, 0, at);
        Send(tabs, WM_NULL, 0, 0);
        return true;
    }

    Process process_;
    HWND main_ = nullptr;
};

}  // namespace

TEST_F(MemInfoE2E, BothGraphsShowGridLineAndText) {
    HWND memGraph = GraphOver(main_, kMemGraphFrame);
    HWND cpuGraph = GraphOver(main_, kCpuGraphFrame);
    ASSERT_NE(memGraph, nullptr) << "no graph over group box 1052";
    ASSERT_NE(cpuGraph, nullptr) << "no graph over group box 1044";
    const LoadBallast ballast(20);
    Sleep(4000);  // some scroll steps with samples
    Screenshot(main_, L"meminfo_graphs");

    for (HWND graph : {memGraph, cpuGraph}) {
        SCOPED_TRACE(graph == memGraph ? "memory graph" : "CPU graph");
        const Picture pic = Grab(graph);
        ASSERT_GT(pic.width, 40);
        ASSERT_GT(pic.height, 30);
        const auto background = std::count(pic.pixels.begin(), pic.pixels.end(), kBackground);
        EXPECT_GT(background, static_cast<long>(pic.pixels.size() * 6 / 10));
        // Horizontal grid rows at 12, 25, ...: the right end is never under the text.
        for (int y = 12; y < pic.height; y += 13) EXPECT_EQ(pic.At(pic.width - 20, y) == kGrid ||
                                                                pic.At(pic.width - 20, y) == kCyan,
                                                            true)
                                                      << "row " << y;
        // Vertical grid lines 13 apart in a row below the text, off the grid
        // rows and clear of the chart line.
        int row = pic.height - 1;
        auto crossed = [&](int y) {
            for (int x = 0; x < pic.width; ++x)
                if (pic.At(x, y) == kCyan) return true;
            return false;
        };
        while (row > 16 && (row % 13 == 12 || crossed(row))) --row;
        std::vector<int> xs = GridColumns(pic, row);
        ASSERT_GE(xs.size(), 5u);
        std::string listed;
        for (int x : xs) listed += " " + std::to_string(x);
        for (size_t i = 1; i < xs.size(); ++i) EXPECT_EQ(xs[i] - xs[i - 1], 13) << "row " << row << ":" << listed;
    }

    // The memory line sits at the height of the memory load, at the newest
    // segment 11 to 14 pixels from the right edge; the text names that load.
    // The machine's load may move meanwhile, so the readings around the
    // picture give the range.
    const int before = MemoryPercent(Performance());
    Sleep(600);
    const int justBefore = MemoryPercent(Performance());
    const Picture mem = Grab(memGraph);
    const int after = MemoryPercent(Performance());
    const int low = std::min({before, justBefore, after});
    const int high = std::max({before, justBefore, after});
    const int top = mem.height - mem.height * high / 100 - 6;
    const int bottom = mem.height - mem.height * low / 100 + 6;
    bool line = false;
    for (int x = mem.width - 14; x <= mem.width - 11; ++x)
        for (int y = std::max(0, top); y <= std::min(mem.height - 1, bottom); ++y)
            if (mem.At(x, y) == kCyan) line = true;
    EXPECT_TRUE(line) << "no cyan line between y " << top << " and " << bottom << " for " << low << ".." << high
                      << " %";
    bool memText = false;
    for (int p = std::max(0, low - 3); p <= std::min(100, high + 3); ++p)
        if (ShowsText(mem, L"Memory " + std::to_wstring(p) + L" % ")) memText = true;
    EXPECT_TRUE(memText) << "no \"Memory " << low << ".." << high << " % \" over the memory graph";
    EXPECT_FALSE(ShowsText(mem, L"Cpu Load 0 % "));

    // The CPU graph names some load (Wine's WMI has none: the program then
    // measures it from the system's processor times).
    const Picture cpu = Grab(cpuGraph);
    bool cpuText = false;
    for (int p = 0; p <= 100 && !cpuText; ++p)
        if (ShowsText(cpu, L"Cpu Load " + std::to_wstring(p) + L" % ")) cpuText = true;
    EXPECT_TRUE(cpuText) << "no \"Cpu Load N % \" over the CPU graph";
}

TEST_F(MemInfoE2E, FiguresAgreeWithThePerformanceInformationAndChange) {
    // The shown figures are up to one refresh (500 ms) old, and under Wine the
    // commit charge is the whole host's: another process starting or ending
    // moves it by a hundred megabytes at once. So one reading is bracketed by
    // a system query before it and one after, and the readings are repeated
    // until one agrees; figures that are stuck or wrongly scaled never do.
    std::map<int, std::wstring> first;
    std::string mismatch;
    const auto agrees = [&] {
        const std::map<int, uint64_t> before = Expected(Performance());
        Sleep(600);
        first = FigureTexts(main_);
        const std::map<int, uint64_t> after = Expected(Performance());
        mismatch.clear();
        for (const auto& [id, text] : first) {
            const std::optional<uint64_t> shown = Number(text);
            if (!shown) {
                mismatch += std::to_string(id) + ": \"" + Narrow(text) + "\"; ";
                continue;
            }
            const uint64_t low = std::min(before.at(id), after.at(id));
            const uint64_t high = std::max(before.at(id), after.at(id));
            const uint64_t diff = *shown < low ? low - *shown : *shown > high ? *shown - high : 0;
            const bool isCount = id == 1024 || id == 1020 || id == 1027;
            // Counts move with every thread and handle; memory by tens of megabytes.
            const uint64_t slack = isCount ? high / 5 + 20 : high / 10 + 64 * 1024;
            if (diff > slack)
                mismatch += std::to_string(id) + ": shown " + std::to_string(*shown) + ", system " +
                            std::to_string(before.at(id)) + " then " + std::to_string(after.at(id)) + "; ";
        }
        return mismatch.empty();
    };
    Sleep(400);
    bool agreed = false;
    int readings = 0;
    for (; readings < 5 && !agreed; ++readings) {
        agreed = agrees();
        if (!agreed) std::printf("[   INFO   ] reading %d did not agree: %s\n", readings + 1, mismatch.c_str());
    }
    EXPECT_TRUE(agreed) << mismatch;

    // The physical total never changes: exact, in the locale's grouping.
    EXPECT_EQ(Narrow(first.at(1004)), Narrow(Grouped(Expected(Performance()).at(1004))));
    for (const auto& [id, text] : first) {
        const std::optional<uint64_t> shown = Number(text);
        ASSERT_TRUE(shown.has_value()) << id << ": \"" << Narrow(text) << "\"";
        EXPECT_EQ(Narrow(text), Narrow(Grouped(*shown))) << id;
    }

    // Touch some memory so the machine's figures move, and watch them follow
    // (the figures are written only when they change: these did).
    std::vector<char> block(256u << 20);
    for (size_t i = 0; i < block.size(); i += 4096) block[i] = 1;
    const DWORD touched = GetTickCount();
    EXPECT_TRUE(WaitUntil([&] { return FigureTexts(main_) != first; }, kChangeMs, 10))
        << "the figures did not change";
    std::printf("[   INFO   ] the figures followed a memory change after %lu ms\n",
                static_cast<unsigned long>(GetTickCount() - touched));
}

// Minimized, nobody sees the figures: they are left alone, and restored they
// are current at once.
TEST_F(MemInfoE2E, MinimizedLeavesTheFiguresAloneAndRestoredShowsThemCurrent) {
    Send(main_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(main_) != FALSE; }, kChangeMs)) << "not minimized";
    Sleep(600);  // a refresh that was already on its way
    const std::map<int, std::wstring> minimized = FigureTexts(main_);
    std::vector<char> block(256u << 20);
    for (size_t i = 0; i < block.size(); i += 4096) block[i] = 1;
    Sleep(1500);  // three refreshes with the memory held
    EXPECT_EQ(FigureTexts(main_), minimized) << "figures were written while minimized";

    Send(main_, WM_SYSCOMMAND, SC_RESTORE, 0);
    ASSERT_FALSE(IsIconic(main_));
    EXPECT_TRUE(WaitUntil([&] { return FigureTexts(main_) != minimized; }, kChangeMs, 10))
        << "restored, the figures still show the memory before the change";
}

TEST_F(MemInfoE2E, InfoPageListsTheModulesAndIsRebuiltOnEverySwitch) {
    const std::vector<Module> modules = WmiModules();
    std::wstring expected;
    for (const Module& m : modules)
        expected += m.text[2] + L"\t" + m.text[0] + L"\tSNR:" + m.text[1] + L"\t" + m.text[3] + L"\t" +
                    std::to_wstring(m.number[0]) + L"/" + std::to_wstring(m.number[1]) + L"\r\n";

    EXPECT_EQ(ControlText(main_, kModules), L"") << "gathered before page 1 was shown";
    ASSERT_TRUE(ClickTab(1));
    ASSERT_TRUE(WaitUntil([&] { return Shown(kModules); }, kChangeMs));
    EXPECT_EQ(Narrow(ControlText(main_, kModules)), Narrow(expected));
    Screenshot(main_, L"meminfo_modules_page");

    // Overwrite the box; the next switch to the page gathers again.
    Send(GetDlgItem(main_, kModules), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"stale"));
    ASSERT_EQ(ControlText(main_, kModules), L"stale");
    ASSERT_TRUE(ClickTab(0));
    ASSERT_TRUE(WaitUntil([&] { return !Shown(kModules); }, kChangeMs));
    EXPECT_EQ(ControlText(main_, kModules), L"stale") << "page 0 must not gather";
    ASSERT_TRUE(ClickTab(1));
    ASSERT_TRUE(WaitUntil([&] { return Shown(kModules); }, kChangeMs));
    EXPECT_TRUE(WaitUntil([&] { return ControlText(main_, kModules) == expected; }, kChangeMs))
        << Narrow(ControlText(main_, kModules));
}

TEST_F(MemInfoE2E, TabsAreLockedDuringAPass) {
    if (kPassTooShortToCatch) GTEST_SKIP() << "the x86 pass ends before the lock can be watched";
    HWND tabs = GetDlgItem(main_, kTabs);
    ASSERT_TRUE(IsWindowEnabled(tabs));
    ASSERT_TRUE(ClickButton(main_, kStart));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowEnabled(tabs); }, kChangeMs)) << "tabs stayed enabled";
    // A disabled control gets no clicks; the pass's end enables it again.
    EXPECT_TRUE(HoldsFor([&] { return !IsWindowEnabled(tabs) && Shown(kStart) && !Shown(kModules); }, 1000));
    ASSERT_TRUE(ClickButton(main_, kStart));  // cancel
    EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(tabs) != FALSE; }, 120000)) << "tabs not enabled after the pass";
}

TEST_F(MemInfoE2E, CpuGraphShowsALineWhileABusyProcessRuns) {
    HWND cpuGraph = GraphOver(main_, kCpuGraphFrame);
    ASSERT_NE(cpuGraph, nullptr);
    Picture pic;
    {
        const CpuSpinners busy;
        Sleep(3000);  // some samples and scroll steps under load
        pic = Grab(cpuGraph);
        Screenshot(main_, L"meminfo_cpu_busy");
    }
    ASSERT_GT(pic.width, 40);
    // The newest segments, right of the text, lie above the bottom edge.
    const std::vector<int> empty = ColumnsWithoutLine(pic, pic.width - 20, pic.width - 12, 0);
    EXPECT_TRUE(empty.empty()) << empty.size() << " columns without a line, first x " << empty.front();
    int shown = -1;
    for (int p = 0; p <= 100 && shown < 0; ++p)
        if (ShowsText(pic, L"Cpu Load " + std::to_wstring(p) + L" % ")) shown = p;
    EXPECT_GE(shown, 20) << "caption while every processor was busy";
}

// The memory graph keeps its history while the window sits in the
// notification area: memory taken while it was hidden shows, once it is
// back, as a step as far left as the time it has been held, not squeezed
// into the last moment, and the line has no hole.
TEST_F(MemInfoE2E, HiddenAndShownAgainTheGraphHasNoGap) {
    // Two ballasts of several GB do not fit a 32-bit driver's address space.
    if (sizeof(void*) == 4) GTEST_SKIP() << "an x86 driver cannot hold enough memory to move the line visibly";
    HWND memGraph = GraphOver(main_, kMemGraphFrame);
    ASSERT_NE(memGraph, nullptr);
    // A visible height first: on an idle machine (a load of one or two
    // percent) the line lies on the area's bottom edge, where no pixel of it
    // shows. Then enough history that the graph has a line where the checks
    // below start (seven seconds back).
    const LoadBallast base(MemoryPercent(Performance()) + 5);
    Sleep(6000);
    Post(main_, WM_COMMAND, IDCANCEL, 0);  // to the notification area
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(main_); }, kChangeMs)) << "not hidden";
    Sleep(500);
    const LoadBallast ballast(MemoryPercent(Performance()) + 9);
    Sleep(3000);  // six scroll steps while hidden, with the memory held
    Post(main_, WM_SYSCOMMAND, 18, 0);  // back from the notification area
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(main_) != FALSE; }, kChangeMs)) << "not shown again";
    Send(main_, WM_NULL, 0, 0);
    Sleep(500);
    const Picture pic = Grab(memGraph);
    Screenshot(main_, L"meminfo_after_tray");
    ASSERT_GT(pic.width, 80);
    // The line's height per column, below the text: topmost cyan pixel.
    auto lineY = [&](int x) {
        for (int y = 16; y < pic.height - 1; ++y)
            if (pic.At(x, y) == kCyan) return y;
        return -1;
    };
    const int newest = pic.width - 12;
    const int beforeHiding = newest - 3 * 14;  // about seven seconds back
    const std::vector<int> empty = ColumnsWithoutLine(pic, beforeHiding, newest, 16);
    EXPECT_TRUE(empty.empty()) << empty.size() << " columns without a line, first x " << empty.front();
    const int low = lineY(beforeHiding), high = lineY(newest);
    ASSERT_GT(low, 0);
    ASSERT_GT(high, 0);
    ASSERT_GE(low - high, 3) << "the held memory did not raise the line";
    int held = 0;
    for (int x = newest; x >= beforeHiding && lineY(x) >= 0 && lineY(x) <= (low + high) / 2; --x) ++held;
    // Held for about four seconds (eight steps, 24 pixels) by now; a graph
    // that stood still while hidden would show only the last half second.
    EXPECT_GE(held, 12) << "the step is only " << held << " pixels wide";
}
