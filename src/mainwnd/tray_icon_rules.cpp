/*
 * Estimates the notification area from a taskbar or work area rectangle, keeping to its right or
 * lower end, and copies text into fixed fields.
 */
#include "mainwnd/tray_icon_rules.h"

namespace {
constexpr int kCutWidth = 150;
constexpr int kCutHeight = 30;
}  // namespace

std::optional<Rect> TrayRectFromTaskbar(const Rect& rc, unsigned edge) {
    switch (static_cast<TaskbarEdge>(edge)) {
    case TaskbarEdge::Left:
    case TaskbarEdge::Right: return Rect{rc.left, rc.bottom - 100, rc.right, rc.bottom - 16};
    case TaskbarEdge::Top:
    // A bottom taskbar of (0, 1040, 1920, 1080) gives (1820, 1040, 1904, 1080).
    case TaskbarEdge::Bottom: return Rect{rc.right - 100, rc.top, rc.right - 16, rc.bottom};
    }
    return std::nullopt;
}

Rect TrayRectFromTaskbarWindow(const Rect& w) {
    Rect r = w;
    if (r.Width() > kCutWidth) r.left = r.right - kCutWidth;
    if (r.Height() > kCutHeight) r.top = r.bottom - kCutHeight;
    return r;
}

Rect TrayRectFromWorkArea(const Rect& area) {
    Rect r = area;
    r.left = r.right - kCutWidth;
    r.top = r.bottom - kCutHeight;
    return r;
}

size_t CopyCut(char16_t* field, size_t capacity, std::u16string_view text) {
    // Without room for the terminator nothing is written; capacity - 1 below would wrap around.
    if (capacity == 0) return 0;
    const size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    for (size_t i = 0; i < n; ++i) field[i] = text[i];
    field[n] = 0;
    return n;
}
