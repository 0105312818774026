/*
 * Draws a scrolling line graph in a child window. AddSample stores values, and a window timer
 * drives ScrollStep, which shifts an off-screen surface to the left, draws the newest piece at its
 * right and copies the result to the screen; WM_PAINT only copies. Create must come before
 * InitSurface, which makes the surface and starts the timer. Until there is a surface, a step does
 * nothing and painting shows just the background and the overlay text.
 */
#include "mainwnd/graph_ctrl_win.h"

#include <cwchar>
#include <mutex>

#include "framework/on_screen_win.h"
#include "framework/wstr_win.h"

namespace {

// Registered once per process under a name of its own; nothing looks the
// class up by name.
const wchar_t* RegisteredClassName(WNDPROC proc) {
    static wchar_t name[40] = {};
    static bool registered = false;
    static std::once_flag once;
    // Only the first call registers, with that call's proc. A failure is remembered rather than
    // retried, so later calls return null as well.
    std::call_once(once, [proc] {
        swprintf(name, 40, L"W%08lX%08lX", static_cast<unsigned long>(GetCurrentProcessId()),
                 static_cast<unsigned long>(GetTickCount()));
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
        wc.lpszClassName = name;
        registered = RegisterClassExW(&wc) != 0;
    });
    return registered ? name : nullptr;
}

void FillWith(HDC dc, const RECT& rect, COLORREF colour) {
    CGdiObject<HBRUSH> brush(CreateSolidBrush(colour));
    FillRect(dc, &rect, brush.Get());
}

// The overlay text's font: the system's message font.
HFONT CreateMessageFont() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return nullptr;
    return CreateFontIndirectW(&metrics.lfMessageFont);
}

// LineTo leaves out the end point: a line from 0 to 5 colours pixels 0 to 4.
void Line(HDC dc, int x0, int y0, int x1, int y1) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

}  // namespace

CGraphCtrl::CGraphCtrl() {
    SetLinePen(1, kDefaultLine);
    SetRange(1, 100);
}

CGraphCtrl::~CGraphCtrl() {
    // WM_NCDESTROY clears window_, so a window that went with its parent is not destroyed a second
    // time.
    if (window_) DestroyWindow(window_);
}

const wchar_t* CGraphCtrl::ClassName() { return RegisteredClassName(&CGraphCtrl::WindowProc); }

bool CGraphCtrl::Create(HWND parent, const RECT& rect) {
    const wchar_t* cls = ClassName();
    if (!cls || window_) return false;
    // The returned handle is not needed: WindowProc receives this object through the last argument
    // and sets window_ during WM_NCCREATE. If creation fails after that, WM_NCDESTROY clears it
    // again, so window_ tells the outcome.
    CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent, nullptr, GetModuleHandleW(nullptr), this);
    return window_ != nullptr;
}

LRESULT CALLBACK CGraphCtrl::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CGraphCtrl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WM_NCCREATE) {
        self = static_cast<CGraphCtrl*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->window_ = hwnd;
    }
    // Covers messages that arrive before WM_NCCREATE has stored the object or after WM_NCDESTROY
    // has detached it.
    if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        // The parent dialog destroys its children before this object goes.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->window_ = nullptr;
        // window_ is already null, so this final message is passed on with hwnd instead of through
        // OnMessage.
        return CallWindowProcW(self->defaultProc_, hwnd, msg, wParam, lParam);
    }
    return self->OnMessage(msg, wParam, lParam);
}

LRESULT CGraphCtrl::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_TIMER: ScrollStep(); return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint validate the update region; without the pair Windows would keep
        // sending WM_PAINT.
        HDC dc = BeginPaint(window_, &ps);
        if (dc) Present(dc);
        EndPaint(window_, &ps);
        return 0;
    }
    default: return CallWindowProcW(defaultProc_, window_, msg, wParam, lParam);
    }
}

void CGraphCtrl::ReleaseSurface() {
    // The selection is undone first, because GDI does not delete a bitmap that is still selected
    // into a DC.
    surfaceSelect_.reset();
    surfaceDc_.reset();
    surfaceBitmap_.Reset();
}

// Starts an empty graph at the present client size. Calling it again drops the old image and its
// history; on failure no half-built surface remains.
bool CGraphCtrl::InitSurface() {
    if (!window_) return false;
    ReleaseSurface();
    GetClientRect(window_, &area_);
    CWindowDc windowDc(window_);
    if (!windowDc.Get()) return false;
    surfaceDc_.emplace(windowDc.Get());
    // The bitmap is made from the window's DC, since a new memory DC holds a monochrome bitmap and
    // would yield another monochrome one.
    surfaceBitmap_.Reset(CreateCompatibleBitmap(windowDc.Get(), area_.right - area_.left, area_.bottom - area_.top));
    if (!surfaceDc_->Get() || !surfaceBitmap_) {
        ReleaseSurface();
        return false;
    }
    surfaceSelect_.emplace(surfaceDc_->Get(), surfaceBitmap_.Get());
    HDC dc = surfaceDc_->Get();

    FillWith(dc, area_, background_);
    {
        CSelectObject select(dc, GridPen());
        for (int32_t x : GraphGridLines(area_.left, area_.right)) Line(dc, x, area_.top, x, area_.bottom);
        for (int32_t y : GraphGridLines(area_.top, area_.bottom)) Line(dc, area_.left, y, area_.right, y);
    }
    scroll_.Reset(area_.right, area_.bottom);

    InvalidateRect(window_, nullptr, TRUE);
    // This overrides any period set earlier, even a stop with 0, so a caller's own period has to
    // be set after InitSurface.
    SetScrollPeriod(kInitialScrollMs);
    return true;
}

void CGraphCtrl::SetRange(int32_t min, int32_t max) {
    // Both ends count: 1..100 gives a range of 100 and offset 0, while 0..100 gives 101 and offset
    // -1.
    range_ = static_cast<uint32_t>(max) - static_cast<uint32_t>(min) + 1u;
    valueOffset_ = min - 1;
    rangeSet_ = true;
}

UINT CGraphCtrl::SetScrollPeriod(UINT ms) {
    const UINT previous = scrollPeriod_;
    scrollPeriod_ = ms;
    if (window_) {
        KillTimer(window_, kScrollTimer);
        // A period of 0 leaves the timer stopped, which freezes the graph. Without a window the
        // period is only remembered.
        if (ms != 0) SetTimer(window_, kScrollTimer, ms, nullptr);
    }
    return previous;
}

void CGraphCtrl::AddSample(int32_t value) {
    // Shifts the value so that the minimum becomes 1: with the range 0..100, a sample of 37 is
    // stored as 37 - (-1) = 38. The subtraction is unsigned, so a value two or more below the
    // minimum wraps to a huge number.
    samples_.Add(static_cast<uint32_t>(value) - static_cast<uint32_t>(valueOffset_));
}

// Does not repaint; the new text shows at the next step on screen or the next WM_PAINT.
void CGraphCtrl::SetOverlayText(std::u16string text) {
    if (text != overlayText_) overlayText_ = std::move(text);
}

void CGraphCtrl::Redraw() {
    if (window_) InvalidateRect(window_, nullptr, FALSE);
}

HPEN CGraphCtrl::GridPen() {
    if (!gridPen_) gridPen_.Reset(CreatePen(PS_SOLID, 1, gridColour_));
    return gridPen_.Get();
}

void CGraphCtrl::SetLinePen(int width, COLORREF colour) {
    linePen_.Reset(CreatePen(PS_SOLID, width, colour));
    // Present also uses this colour for the overlay text.
    lineColour_ = colour;
}

void CGraphCtrl::ScrollStep() {
    if (!surfaceDc_) return;
    HDC dc = surfaceDc_->Get();
    const int width = area_.right - area_.left;
    const int height = area_.bottom - area_.top;

    // 1-2. Blank the right strip, then move everything left; the source runs
    // past the right edge, so the last columns keep the blank strip.
    const RECT strip{area_.right - kGraphScrollStep, area_.top, area_.right, area_.bottom};
    if (!backgroundBrush_) backgroundBrush_.Reset(CreateSolidBrush(background_));
    FillRect(dc, &strip, backgroundBrush_.Get());
    BitBlt(dc, 0, 0, width, height, dc, kGraphScrollStep, 0, SRCCOPY);

    // 3-8.
    const GraphStepDraw draw = scroll_.Step(samples_.CurrentValue(), range_);
    {
        CSelectObject select(dc, GridPen());
        Line(dc, draw.gridX, area_.top, draw.gridX, area_.bottom);
        // The horizontal grid lines moved left with the image, and only the blanked strip lacks
        // them, so short stubs extend them. The grid comes before the graph line, which therefore
        // lies on top.
        for (int32_t y : GraphGridLines(area_.top, area_.bottom))
            Line(dc, area_.right - kGraphGridStub, y, area_.right, y);
    }
    {
        CSelectObject select(dc, linePen_.Get());
        Line(dc, draw.fromX, draw.fromY, draw.toX, draw.toY);
    }

    // 9. Hidden (in the notification area) or minimized, the image keeps
    // moving so the history has no gap, but nothing is put on screen.
    if (IsOnScreen(window_)) {
        CWindowDc windowDc(window_);
        if (windowDc.Get()) Present(windowDc.Get());
    }
}

void CGraphCtrl::Present(HDC target) {
    RECT clip{};
    // An empty clip box means that nothing of the window is to be drawn.
    if (GetClipBox(target, &clip) == ERROR || clip.right <= clip.left || clip.bottom <= clip.top) return;
    const int clipWidth = clip.right - clip.left;
    const int clipHeight = clip.bottom - clip.top;

    // The picture is composed off screen and copied in one go, so background, graph and text never
    // appear one after another as flicker.
    HDC buffer = PresentBuffer(target, clipWidth, clipHeight);
    if (!buffer) return;
    // The buffer's pixel 0, 0 is the clip box's corner; drawing stays in
    // client coordinates.
    SetViewportOrgEx(buffer, -clip.left, -clip.top, nullptr);
    FillWith(buffer, clip, GetBkColor(target));

    if (surfaceDc_)
        BitBlt(buffer, area_.left, area_.top, area_.right - area_.left, area_.bottom - area_.top,
               surfaceDc_->Get(), 0, 0, SRCCOPY);

    if (!font_) font_.Reset(CreateMessageFont());
    {
        CSelectObject selectFont(buffer, font_.Get());
        SetTextColor(buffer, lineColour_);
        const int oldMode = SetBkMode(buffer, TRANSPARENT);
        RECT textRect = area_;
        DrawTextW(buffer, W(overlayText_.c_str()), -1, &textRect, DT_SINGLELINE);
        SetBkMode(buffer, oldMode);
    }

    // The source position is in client coordinates too, through the shifted origin: with clip.left
    // at 30, x = 30 reads the buffer's pixel 0.
    BitBlt(target, clip.left, clip.top, clipWidth, clipHeight, buffer, clip.left, clip.top, SRCCOPY);
}

HDC CGraphCtrl::PresentBuffer(HDC target, int width, int height) {
    // A buffer at least as large in both directions is reused. Otherwise it is rebuilt at exactly
    // the requested size, so 300x50 followed by 100x80 leaves 100x80.
    if (bufferDc_ && bufferSize_.cx >= width && bufferSize_.cy >= height) return bufferDc_->Get();
    bufferSelect_.reset();
    bufferDc_.reset();
    bufferBitmap_.Reset(CreateCompatibleBitmap(target, width, height));
    bufferDc_.emplace(target);
    if (!bufferBitmap_ || !bufferDc_->Get()) {
        // With no DC kept, the next call skips the size test and tries again, whatever bufferSize_
        // still holds.
        bufferDc_.reset();
        bufferBitmap_.Reset();
        return nullptr;
    }
    bufferSelect_.emplace(bufferDc_->Get(), bufferBitmap_.Get());
    bufferSize_ = SIZE{width, height};
    return bufferDc_->Get();
}

COLORREF CGraphCtrl::SurfacePixel(int x, int y) const {
    // GetPixel also returns CLR_INVALID for a point outside the surface, so that answer does not
    // prove the surface is absent.
    return surfaceDc_ ? GetPixel(surfaceDc_->Get(), x, y) : CLR_INVALID;
}
