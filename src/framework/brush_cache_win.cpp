/*
 * Hands out one shared solid brush per colour from a map behind a mutex, creating it on the first
 * request.
 */
#include "framework/brush_cache_win.h"

#include <map>
#include <mutex>

#include "framework/gdi_win.h"

namespace {

struct BrushCache {
    std::mutex lock;
    std::map<COLORREF, CGdiObject<HBRUSH>> brushes;
};

BrushCache& Cache() {
    static BrushCache cache;
    return cache;
}

}  // namespace

HBRUSH CachedSolidBrush(COLORREF color) {
    BrushCache& c = Cache();
    std::lock_guard<std::mutex> guard(c.lock);
    auto it = c.brushes.find(color);
    if (it != c.brushes.end()) return it->second.Get();
    HBRUSH brush = CreateSolidBrush(color);
    // The cache owns the brush, so callers must not delete it. A failed creation is not stored,
    // and the next request tries again.
    if (brush) c.brushes.emplace(color, CGdiObject<HBRUSH>(brush));
    return brush;
}

size_t CachedBrushCount() {
    BrushCache& c = Cache();
    std::lock_guard<std::mutex> guard(c.lock);
    return c.brushes.size();
}
