// The memory view's refresh against a window with the twelve figure
// controls: hidden it writes no figure but the graphs still get their
// samples; shown it writes only what changed.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/mem_status_win.h"
#include "mainwnd/memory_view_win.h"

namespace {

constexpr int kFigureIds[] = {1024, 1020, 1027, 1004, 1008, 1010, 1012, 1015, 1017, 1029, 1030, 1032};
constexpr int kPhysicalTotal = 1004;  // never changes while the test runs

// A top-level window holding one edit control per figure, created hidden.
class FigureWindow {
public:
    FigureWindow() {
        window_ = CreateWindowExW(0, L"STATIC", L"figures", WS_POPUP, 0, 0, 300, 400, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        int y = 0;
        for (int id : kFigureIds)
            CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_READONLY, 0, y += 20, 200, 18, window_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    }
    ~FigureWindow() { DestroyWindow(window_); }
    HWND Get() const { return window_; }
    std::wstring Text(int id) const {
        wchar_t buf[64] = {};
        GetDlgItemTextW(window_, id, buf, 64);
        return buf;
    }
    std::vector<std::wstring> Texts() const {
        std::vector<std::wstring> out;
        for (int id : kFigureIds) out.push_back(Text(id));
        return out;
    }

private:
    HWND window_;
};

}  // namespace

TEST(MemoryView, HiddenFeedsOnlyTheGraphsAndShownWritesOnlyChanges) {
    ResolvePerformanceInfo();
    FigureWindow w;
    ASSERT_NE(w.Get(), nullptr);
    CMemoryInfo view;

    // Hidden (in the notification area): no figure, but samples and texts.
    view.Refresh(w.Get());
    view.Refresh(w.Get());
    EXPECT_EQ(w.Texts(), std::vector<std::wstring>(12));
    EXPECT_EQ(view.MemGraph().SampleCount(), 2u);
    EXPECT_EQ(view.CpuGraph().SampleCount(), 2u);
    EXPECT_EQ(view.MemGraph().OverlayText().rfind(u" % "), view.MemGraph().OverlayText().size() - 3);

    // About to be shown: the latest figures at once, without a new sample.
    view.ShowFigures(w.Get());
    for (int id : kFigureIds) EXPECT_NE(w.Text(id), L"") << id;
    EXPECT_EQ(view.MemGraph().SampleCount(), 2u);

    // Shown: a figure whose value did not change is not written again, so a
    // text put there by hand stays; the graphs go on.
    ShowWindow(w.Get(), SW_SHOWNA);
    ASSERT_TRUE(IsWindowVisible(w.Get()));
    const std::wstring total = w.Text(kPhysicalTotal);
    SetDlgItemTextW(w.Get(), kPhysicalTotal, L"untouched");
    view.Refresh(w.Get());
    EXPECT_EQ(w.Text(kPhysicalTotal), L"untouched");
    EXPECT_EQ(view.MemGraph().SampleCount(), 3u);

    // A value that differs from the one shown is written.
    view.ShowFigures(w.Get());  // same values: still nothing
    EXPECT_EQ(w.Text(kPhysicalTotal), L"untouched");
    CMemoryInfo fresh;  // knows nothing shown yet
    fresh.Refresh(w.Get());
    EXPECT_EQ(w.Text(kPhysicalTotal), total);
}

TEST(MemoryView, MinimizedWritesNoFigureUntilRestored) {
    ResolvePerformanceInfo();
    FigureWindow w;
    ASSERT_NE(w.Get(), nullptr);
    ShowWindow(w.Get(), SW_SHOWMINNOACTIVE);
    ASSERT_TRUE(IsIconic(w.Get()));
    ASSERT_TRUE(IsWindowVisible(w.Get()));
    CMemoryInfo view;  // knows nothing shown yet, so a shown refresh writes all

    // Minimized counts as out of sight: the graphs go on, the figures wait.
    view.Refresh(w.Get());
    EXPECT_EQ(w.Texts(), std::vector<std::wstring>(12));
    EXPECT_EQ(view.MemGraph().SampleCount(), 1u);
    EXPECT_EQ(view.CpuGraph().SampleCount(), 1u);

    // Restored: the figures at once, from a full query (the minimized
    // refreshes read only the memory load).
    ShowWindow(w.Get(), SW_SHOWNOACTIVATE);
    ASSERT_FALSE(IsIconic(w.Get()));
    view.ShowFigures(w.Get());
    for (int id : kFigureIds) EXPECT_NE(w.Text(id), L"") << id;
    EXPECT_EQ(view.MemGraph().SampleCount(), 1u);
}
