// The automatic clean of the real Mnemora.exe: a threshold below the load
// starts exactly one clean within a second or two, with its report; the
// hotkey (sent as WM_HOTKEY) runs one, too. Pictures of the tray figure.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driver.h"
#include "support.h"
#include "lang/lang_archive.h"
#include "main_window.h"
#include "reclaim/tray_figure.h"

using namespace e2e;

namespace {

constexpr int kTextTotal = 469;         // "Total: %1 MB freed in %2 ms"
constexpr int kTextTriggerReached = 687;
constexpr int kTextHotkeyClean = 688;
constexpr WPARAM kHotkeyId = 0x4D43;

std::wstring W(const char16_t* s) { return s ? std::wstring(reinterpret_cast<const wchar_t*>(s)) : std::wstring(); }

const CLangArchive* Shipped() { return ShippedArchive(); }

// The text up to its first placeholder.
std::wstring Lead(int id) {
    const std::wstring t = W(Shipped()->Entry(CLangArchive::kEnglish, id));
    return t.substr(0, t.find(L'%'));
}

size_t Count(const std::wstring& text, const std::wstring& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

class TriggersE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(ExePath().empty()) << "MNEMORA_EXE is not set";
        ASSERT_NE(Shipped(), nullptr);
        exe_ = CopyExe(L"Mnemora.exe");
        ASSERT_FALSE(exe_.empty());
        ini_ = IniBeside(exe_);
    }
    void TearDown() override {
        if (main_) Post(main_, WM_SYSCOMMAND, kSysCmdExit, 0);
        if (process_.Valid()) process_.WaitExit(kExitMs);
    }
    HWND Launch(const std::string& ini) {
        if (!WriteFileBytes(ini_, ini)) return nullptr;
        process_ = Process::Start(exe_, L"");
        if (!process_.Valid()) return nullptr;
        main_ = WaitForWindow(process_.Pid(), VisibleMainDialog(), kWindowMs);
        if (main_) Send(main_, WM_NULL, 0, 0);
        return main_;
    }
    // Waits until the run log holds `part` `times` times; the log on return.
    std::wstring WaitForLog(const std::wstring& part, size_t times, DWORD ms) {
        std::wstring log;
        WaitUntil(
            [&] {
                log = ControlText(main_, kLog);
                return Count(log, part) >= times;
            },
            ms);
        return log;
    }

    std::wstring exe_, ini_;
    Process process_;
    HWND main_ = nullptr;
};

TEST_F(TriggersE2E, ThresholdBelowTheLoadCleansExactlyOnce) {
    // 1 % is below any load; written by hand, as the menu offers 70..95 %.
    ASSERT_NE(Launch("[Program]\r\nlng=1\r\n[Triggers]\r\nThreshold=1\r\nCoolDownMinutes=5\r\n"), nullptr);
    const DWORD shown = GetTickCount();
    std::wstring log = WaitForLog(Lead(kTextTriggerReached), 1, kChangeMs);
    const DWORD triggered = GetTickCount() - shown;
    ASSERT_EQ(Count(log, Lead(kTextTriggerReached)), 1u) << Narrow(log);
    log = WaitForLog(Lead(kTextTotal), 1, kChangeMs);
    const DWORD reported = GetTickCount() - shown;
    ASSERT_EQ(Count(log, Lead(kTextTotal)), 1u) << Narrow(log);
    std::printf("[ figure ] trigger line %lu ms, report %lu ms after the window showed\n",
                static_cast<unsigned long>(triggered), static_cast<unsigned long>(reported));
    // The first sample after start (500 ms period) triggers; a second or two is the goal.
    EXPECT_LE(triggered, 2500u);
    // Still far above the threshold, but the cool-down holds: no second clean.
    Sleep(4000);
    log = ControlText(main_, kLog);
    EXPECT_EQ(Count(log, Lead(kTextTriggerReached)), 1u) << Narrow(log);
    EXPECT_EQ(Count(log, Lead(kTextTotal)), 1u) << Narrow(log);
    std::printf("%s\n", Narrow(log).c_str());
}

TEST_F(TriggersE2E, HotkeyRunsAClean) {
    ASSERT_NE(Launch("[Program]\r\nlng=1\r\n[Triggers]\r\nHotkey=1\r\n"), nullptr);
    Sleep(600);
    EXPECT_EQ(Count(ControlText(main_, kLog), Lead(kTextTotal)), 0u);
    ASSERT_TRUE(Post(main_, WM_HOTKEY, kHotkeyId, MAKELPARAM(MOD_CONTROL | MOD_SHIFT, VK_F11)));
    const std::wstring log = WaitForLog(Lead(kTextTotal), 1, kChangeMs);
    EXPECT_EQ(Count(log, Lead(kTextHotkeyClean)), 1u) << Narrow(log);
    EXPECT_EQ(Count(log, Lead(kTextTotal)), 1u) << Narrow(log);
    // The stored options are as they were: the hotkey stays on.
    wchar_t buf[16] = L"";
    GetPrivateProfileStringW(L"Triggers", L"Hotkey", L"", buf, 16, ini_.c_str());
    EXPECT_STREQ(buf, L"1");
}

// The notification area with the figure, in the level colour of the load:
// critical with the threshold at the load, high 5 points above it, normal 20 above.
TEST_F(TriggersE2E, TrayFigurePictures) {
    MEMORYSTATUSEX ms{};
    ms.dwLength = sizeof(ms);
    ASSERT_TRUE(GlobalMemoryStatusEx(&ms));
    const int load = static_cast<int>(ms.dwMemoryLoad);
    struct Shot {
        int threshold;
        const char* name;
    };
    const Shot shots[] = {{std::max(1, load - 2), "critical"}, {std::min(99, load + 5), "high"},
                          {std::min(99, load + 20), "normal"}};
    for (const Shot& s : shots) {
        // Cool-down long enough that only the first sample may clean.
        ASSERT_NE(Launch("[Program]\r\nlng=1\r\n[Triggers]\r\nTrayFigure=1\r\nThreshold=" +
                         std::to_string(s.threshold) + "\r\nNotify=0\r\nCoolDownMinutes=60\r\n"),
                  nullptr);
        Sleep(1500);
        HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr);
        if (!taskbar) GTEST_SKIP() << "no taskbar in this desktop";
        HWND notify = FindWindowExW(taskbar, nullptr, L"TrayNotifyWnd", nullptr);
        const std::wstring path = Screenshot(notify ? notify : taskbar, Widen(std::string("tray_figure_") + s.name));
        EXPECT_FALSE(path.empty());
        std::printf("[ shot ] %s (load %d %%, threshold %d %%)\n", Narrow(path).c_str(), load, s.threshold);
        ASSERT_TRUE(Post(main_, WM_SYSCOMMAND, kSysCmdExit, 0));
        EXPECT_TRUE(process_.WaitExit(kExitMs).has_value());
        main_ = nullptr;
    }
}

// The figure's pixels at 16 and 32 px in each level colour, over the
// taskbar's grey, as the icon carries them (the Windows test compares the
// icon's pixels with these): one window, one picture.
LRESULT CALLBACK FigureSheetProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_PAINT) return DefWindowProcW(hwnd, msg, wp, lp);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    const COLORREF grey = GetSysColor(COLOR_3DFACE);
    HBRUSH brush = CreateSolidBrush(grey);
    FillRect(dc, &ps.rcPaint, brush);
    DeleteObject(brush);
    const LoadLevel levels[] = {LoadLevel::Normal, LoadLevel::High, LoadLevel::Critical};
    const int loads[] = {62, 78, 100};
    int x = 8;
    for (int size : {16, 32})
        for (int i = 0; i < 3; ++i) {
            const std::vector<uint32_t> px = DrawFigure({loads[i], levels[i]}, size);
            for (int y = 0; y < size; ++y)
                for (int c = 0; c < size; ++c) {
                    const uint32_t p = px[static_cast<size_t>(y) * size + c];
                    const COLORREF colour = p >> 24 ? RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF) : grey;
                    SetPixel(dc, x + c, 8 + y, colour);
                }
            x += size + 8;
        }
    EndPaint(hwnd, &ps);
    return 0;
}

TEST(TrayFigureSheet, PictureAt16And32Pixels) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = FigureSheetProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"MnemoraFigureSheet";
    RegisterClassW(&wc);
    HWND sheet = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 40, 40,
                                 8 + 3 * 24 + 3 * 40 + 8, 48, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(sheet, nullptr);
    UpdateWindow(sheet);
    MSG m;
    for (int i = 0; i < 20; ++i) {
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        Sleep(20);
    }
    const std::wstring path = Screenshot(sheet, L"tray_figure_sheet");
    EXPECT_FALSE(path.empty());
    std::printf("[ shot ] %s\n", Narrow(path).c_str());
    DestroyWindow(sheet);
}

}  // namespace
