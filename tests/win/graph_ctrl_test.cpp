// The history graph as a real child window: what it draws into its image and
// onto the screen, its timer, and its memory over a long run.
#include <windows.h>

#include <gtest/gtest.h>

#include "message_pump.h"

#include <string>
#include <vector>

#include "mainwnd/graph_ctrl_win.h"

namespace {

constexpr COLORREF kBackground = RGB(0, 44, 44);
constexpr COLORREF kGrid = RGB(66, 130, 133);
constexpr COLORREF kCyan = RGB(0, 255, 255);
constexpr int kWidth = 120;
constexpr int kHeight = 60;


// A plain top-level parent, hidden; the graph does not need to be on screen
// to draw into its own image.
class ParentWindow {
public:
    ParentWindow() {
        window_ = CreateWindowExW(0, L"STATIC", L"graph parent", WS_POPUP, 0, 0, 400, 200, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    }
    ~ParentWindow() {
        if (window_) DestroyWindow(window_);
    }
    HWND Get() const { return window_; }

private:
    HWND window_;
};

class GraphCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(parent.Get(), nullptr);
        const RECT rect{10, 10, 10 + kWidth, 10 + kHeight};
        ASSERT_TRUE(graph.Create(parent.Get(), rect));
        ASSERT_TRUE(graph.InitSurface());
        graph.SetRange(1, 1000);
        graph.SetScrollPeriod(0);  // steps are driven by the test
        ASSERT_EQ(graph.Area().right, kWidth);
        ASSERT_EQ(graph.Area().bottom, kHeight);
    }

    // x of the columns that are grid colour in row y.
    std::vector<int> GridColumns(int y) const {
        std::vector<int> xs;
        for (int x = 0; x < kWidth; ++x)
            if (graph.SurfacePixel(x, y) == kGrid) xs.push_back(x);
        return xs;
    }

    bool AnyCyan() const {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (graph.SurfacePixel(x, y) == kCyan) return true;
        return false;
    }

    ParentWindow parent;
    CGraphCtrl graph;
};

std::vector<int> Expected(int first, int step, int below) {
    std::vector<int> v;
    for (int x = first; x < below; x += step) v.push_back(x);
    return v;
}

}  // namespace

TEST_F(GraphCtrlTest, FreshSurfaceHasBackgroundAndGrid) {
    EXPECT_EQ(graph.SurfacePixel(0, 0), kBackground);
    EXPECT_EQ(graph.SurfacePixel(13, 5), kBackground);
    EXPECT_EQ(graph.SurfacePixel(kWidth - 1, kHeight - 1), kBackground);
    EXPECT_EQ(GridColumns(5), Expected(12, 13, kWidth));
    for (int y : {12, 25, 38, 51})
        for (int x : {0, 40, kWidth - 1}) EXPECT_EQ(graph.SurfacePixel(x, y), kGrid) << x << "," << y;
    EXPECT_FALSE(AnyCyan());
}

TEST_F(GraphCtrlTest, GridScrollsThirteenApartAndRowsStay) {
    for (int step = 1; step <= 40; ++step) {
        graph.ScrollStep();
        const int first = ((12 - 3 * step) % 13 + 13) % 13;
        ASSERT_EQ(GridColumns(5), Expected(first, 13, kWidth)) << "step " << step;
        for (int y : {12, 25, 38, 51})
            for (int x : {0, kWidth - 7, kWidth - 4, kWidth - 1})
                ASSERT_EQ(graph.SurfacePixel(x, y), kGrid) << "step " << step << " at " << x << "," << y;
    }
}

TEST_F(GraphCtrlTest, ZeroSamplesDrawNoLine) {
    for (int i = 0; i < 15; ++i) {
        graph.AddSample(0);
        graph.ScrollStep();
    }
    EXPECT_FALSE(AnyCyan());
}

TEST_F(GraphCtrlTest, LineAtTheValuesHeight) {
    for (int i = 0; i < 11; ++i) graph.AddSample(500);
    for (int i = 0; i < 10; ++i) graph.ScrollStep();
    // 500 of 1000 on 60 pixels: y 30, a flat line that has moved left.
    for (int x = kWidth - 14 - 3 * 9; x < kWidth - 11; ++x) EXPECT_EQ(graph.SurfacePixel(x, 30), kCyan) << x;
    EXPECT_NE(graph.SurfacePixel(kWidth - 12, 29), kCyan);
    EXPECT_NE(graph.SurfacePixel(kWidth - 5, 30), kCyan);  // right of the newest segment

    // Full range goes to the top row; a 0 afterwards keeps it there.
    graph.AddSample(1000);
    graph.ScrollStep();
    graph.AddSample(0);
    graph.ScrollStep();
    graph.ScrollStep();
    EXPECT_EQ(graph.SurfacePixel(kWidth - 12, 0), kCyan);
    EXPECT_NE(graph.SurfacePixel(kWidth - 12, 30), kCyan);
    EXPECT_NE(graph.SurfacePixel(kWidth - 12, kHeight - 1), kCyan);
}

// The overlay text is drawn over a copy, never into the scrolling image.
TEST_F(GraphCtrlTest, PresentAddsTheOverlayTextOverTheChart) {
    graph.SetOverlayText(u"Memory 42 % ");
    HDC screen = GetDC(nullptr);
    HDC target = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(target, bitmap);
    graph.Present(target);

    int textPixels = 0;
    int chartPixels = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const COLORREF p = GetPixel(target, x, y);
            if (p == kCyan) {
                ++textPixels;
                EXPECT_LT(y, 25) << "text pixel outside the first line at " << x << "," << y;
            } else if (p == graph.SurfacePixel(x, y)) {
                ++chartPixels;
            }
        }
    EXPECT_GT(textPixels, 20);
    EXPECT_GT(chartPixels, kWidth * kHeight * 3 / 4);
    EXPECT_EQ(GetPixel(target, kWidth - 1, kHeight - 1), kBackground);
    EXPECT_EQ(GetPixel(target, 12, kHeight - 5), kGrid);
    EXPECT_FALSE(AnyCyan());

    SelectObject(target, old);
    DeleteObject(bitmap);
    DeleteDC(target);
}

TEST_F(GraphCtrlTest, ScrollTimerDrivesStepsAndZeroStopsIt) {
    for (int i = 0; i < 11; ++i) graph.AddSample(500);
    EXPECT_EQ(graph.SetScrollPeriod(20), 0u);
    Pump(600);
    EXPECT_EQ(graph.SurfacePixel(kWidth - 12, 30), kCyan);

    EXPECT_EQ(graph.SetScrollPeriod(0), 20u);
    Pump(100);  // a tick already queued may still land
    const std::vector<int> frozen = GridColumns(5);
    Pump(400);
    EXPECT_EQ(GridColumns(5), frozen);
}

TEST(GraphCtrl, InitSurfaceNeedsAWindowAndStartsTheTimerAtOneSecond) {
    CGraphCtrl graph;
    EXPECT_FALSE(graph.InitSurface());
    EXPECT_EQ(graph.ScrollPeriod(), 0u);
    ParentWindow parent;
    ASSERT_TRUE(graph.Create(parent.Get(), RECT{0, 0, 50, 30}));
    ASSERT_TRUE(graph.InitSurface());
    EXPECT_EQ(graph.ScrollPeriod(), 1000u);
}

TEST(GraphCtrl, RangeOffsetAndSamplesBeforeTheWindow) {
    CGraphCtrl graph;
    graph.AddSample(40);  // default range 1..100: offset 0
    EXPECT_EQ(graph.CurrentValue(), 40u);
    CGraphCtrl shifted;
    shifted.SetRange(101, 200);  // offset 100
    shifted.AddSample(150);
    shifted.AddSample(170);
    EXPECT_EQ(shifted.CurrentValue(), 60u);
    EXPECT_EQ(shifted.SampleCount(), 2u);
}

TEST(GraphCtrl, WindowDestroyedByItsParentFirst) {
    CGraphCtrl graph;
    {
        ParentWindow parent;
        ASSERT_TRUE(graph.Create(parent.Get(), RECT{0, 0, 50, 30}));
        ASSERT_TRUE(graph.InitSurface());
    }
    EXPECT_EQ(graph.Window(), nullptr);
    graph.ScrollStep();  // still has its image; nothing to present to
    graph.SetScrollPeriod(500);
    EXPECT_NE(graph.SurfacePixel(12, 0), CLR_INVALID);
}

namespace {
// Committed private memory of this process, summed over its address space
// (the process counters' private figure is not filled in everywhere).
SIZE_T PrivateBytes() {
    SIZE_T total = 0;
    MEMORY_BASIC_INFORMATION info{};
    for (const char* p = nullptr; VirtualQuery(p, &info, sizeof info) == sizeof info;
         p = static_cast<const char*>(info.BaseAddress) + info.RegionSize) {
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) total += info.RegionSize;
        if (info.RegionSize == 0) break;
    }
    return total;
}
}  // namespace

// Weeks in the tray add over two million samples per graph; the store must
// not grow with them.
TEST(GraphCtrl, HalfAMillionSamplesLeaveMemoryFlat) {
    // The measure must see a growth of the size a per-sample store would have.
    {
        const SIZE_T before = PrivateBytes();
        std::vector<char> probe(24u << 20);
        for (size_t i = 0; i < probe.size(); i += 4096) probe[i] = 1;
        ASSERT_GE(PrivateBytes(), before + (20u << 20)) << "private bytes do not follow allocations here";
    }
    CGraphCtrl graph;
    graph.SetRange(1, 1000);
    for (int i = 0; i < 10; ++i) graph.AddSample(i);
    const SIZE_T before = PrivateBytes();
    for (int i = 0; i < 500000; ++i) graph.AddSample(i % 1000);
    const SIZE_T after = PrivateBytes();
    EXPECT_LT(after, before + (256u << 10)) << "before " << before << " after " << after;
    EXPECT_EQ(graph.SampleCount(), 500010u);
    EXPECT_EQ(graph.CurrentValue(), 999u);
}
