#pragma once
// A small child window with a scrolling line chart on a dark grid and one
// line of text over it. It scrolls on its own timer and plots one value per
// step from the samples it was given.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "framework/gdi_win.h"
#include "mainwnd/graph_geometry.h"

class CGraphCtrl {
public:
    static constexpr COLORREF kDefaultBackground = RGB(0, 44, 44);
    static constexpr COLORREF kDefaultGrid = RGB(66, 130, 133);
    static constexpr COLORREF kDefaultLine = RGB(0, 255, 255);
    static constexpr UINT_PTR kScrollTimer = 0;
    static constexpr UINT kInitialScrollMs = 1000;

    CGraphCtrl();
    ~CGraphCtrl();
    CGraphCtrl(const CGraphCtrl&) = delete;
    CGraphCtrl& operator=(const CGraphCtrl&) = delete;

    // A visible child of parent over rect (parent's client coordinates).
    bool Create(HWND parent, const RECT& rect);
    // Off-screen image with the grid, scroll timer at 1000 ms.
    bool InitSurface();
    void SetRange(int32_t min, int32_t max);
    // Returns the previous period; 0 stops the timer.
    UINT SetScrollPeriod(UINT ms);
    // Any thread.
    void AddSample(int32_t value);
    // Shows at the next presentation (the next scroll step), or at once after Redraw.
    void SetOverlayText(std::u16string text);
    // Presents again soon (a repaint), e.g. for a text in another language.
    void Redraw();
    void SetLinePen(int width, COLORREF colour);

    // One timer tick: move the chart and plot the current value.
    void ScrollStep();
    // The chart plus the overlay text, through a second buffer.
    void Present(HDC target);

    HWND Window() const { return window_; }
    uint32_t CurrentValue() const { return samples_.CurrentValue(); }
    uint64_t SampleCount() const { return samples_.Count(); }
    const std::u16string& OverlayText() const { return overlayText_; }
    UINT ScrollPeriod() const { return scrollPeriod_; }
    // A pixel of the off-screen image (CLR_INVALID without one).
    COLORREF SurfacePixel(int x, int y) const;
    const RECT& Area() const { return area_; }

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static const wchar_t* ClassName();
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    void ReleaseSurface();
    // Made on first use and kept: a step draws twice a second for the
    // program's whole life.
    HPEN GridPen();
    // The second buffer of Present, at least width x height, kept between
    // presentations and grown when a larger clip box needs it.
    HDC PresentBuffer(HDC target, int width, int height);

    HWND window_ = nullptr;
    WNDPROC defaultProc_ = DefWindowProcW;
    std::u16string overlayText_;
    UINT scrollPeriod_ = 0;
    std::atomic<int32_t> valueOffset_{0};  // read by AddSample on any thread
    CGraphSamples samples_;
    CGraphScroll scroll_;
    // The off-screen image: the bitmap outlives the device context that
    // holds it, and the original bitmap goes back in before either is freed.
    CGdiObject<HBITMAP> surfaceBitmap_;
    std::optional<CMemoryDc> surfaceDc_;
    std::optional<CSelectObject> surfaceSelect_;
    RECT area_{};
    bool rangeSet_ = true;
    uint32_t range_ = 100;
    CGdiObject<HPEN> linePen_;
    CGdiObject<HPEN> gridPen_;
    CGdiObject<HBRUSH> backgroundBrush_;
    CGdiObject<HFONT> font_;
    CGdiObject<HBITMAP> bufferBitmap_;
    std::optional<CMemoryDc> bufferDc_;
    std::optional<CSelectObject> bufferSelect_;
    SIZE bufferSize_{};
    COLORREF background_ = kDefaultBackground;
    COLORREF gridColour_ = kDefaultGrid;
    COLORREF lineColour_ = kDefaultLine;
};
