/*
 * Turns a tray figure into an icon with an alpha channel, finds the size the tray needs, and keeps
 * the last icon made. Update compares figure and size with the ones on display and draws only when
 * something differs.
 */
#include "mainwnd/tray_figure_icon_win.h"

#include <cstring>
#include <vector>

HICON CreateFigureIcon(const TrayFigure& figure, int size) {
    if (size <= 0 || size > 256) return nullptr;
    const std::vector<uint32_t> pixels = DrawFigure(figure, size);
    BITMAPV5HEADER bh{};
    bh.bV5Size = sizeof(bh);
    bh.bV5Width = size;
    bh.bV5Height = -size;  // top-down, as DrawFigure writes
    bh.bV5Planes = 1;
    bh.bV5BitCount = 32;
    bh.bV5Compression = BI_BITFIELDS;
    bh.bV5RedMask = 0x00FF0000;
    bh.bV5GreenMask = 0x0000FF00;
    bh.bV5BlueMask = 0x000000FF;
    bh.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    // No device context: DIB_RGB_COLORS needs none.
    CGdiObject<HBITMAP> colour(
        CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&bh), DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!colour || !bits) return nullptr;
    // Rows of 32-bit pixels have no padding, so the drawing is copied in one block.
    std::memcpy(bits, pixels.data(), pixels.size() * sizeof(uint32_t));
    // The alpha channel decides; the mask only has to exist.
    CGdiObject<HBITMAP> mask(CreateBitmap(size, size, 1, 1, nullptr));
    if (!mask) return nullptr;
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = colour.Get();
    info.hbmMask = mask.Get();
    return CreateIconIndirect(&info);  // copies both bitmaps
}

// Both functions are looked up at run time, so the program still starts on systems whose
// user32.dll lacks them. At 144 DPI the small icon is normally 24 pixels instead of 16. A null
// window or a DPI of 0 falls back to the system metric.
int TrayIconSize(HWND window) {
    using DpiForWindow = UINT(WINAPI*)(HWND);
    using MetricsForDpi = int(WINAPI*)(int, UINT);
    static const auto dpiFor = reinterpret_cast<DpiForWindow>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    static const auto metricsFor = reinterpret_cast<MetricsForDpi>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetSystemMetricsForDpi")));
    if (dpiFor && metricsFor && window)
        if (const UINT dpi = dpiFor(window)) {
            const int size = metricsFor(SM_CXSMICON, dpi);
            if (size > 0) return size;
        }
    const int size = GetSystemMetrics(SM_CXSMICON);
    return size > 0 ? size : 16;
}

// On failure the old icon, figure and size stay together, so the next call tries again.
bool CTrayFigureIcon::Update(const TrayFigure& figure, int size) {
    if (icon_ && figure == shown_ && size == size_) return false;
    HICON icon = CreateFigureIcon(figure, size);
    if (!icon) return false;
    icon_.Reset(icon);
    shown_ = figure;
    size_ = size;
    return true;
}
