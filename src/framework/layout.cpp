/*
 * Pure arithmetic for label length, bar height and window position.
 */
#include "framework/layout.h"

namespace {
constexpr size_t kLongestWholeLabel = 20;
constexpr size_t kKeptCharacters = 7;

int Clamp(int pos, int size, int low, int high) {
    // For 0..100 and size 30, position 90 becomes 70 and -5 becomes 0.
    if (pos < low) return low;
    if (pos + size > high) return high - size;
    return pos;
}
}  // namespace

std::u16string EllipsizeLabel(std::u16string_view text) {
    if (text.size() <= kLongestWholeLabel) return std::u16string(text);
    std::u16string out(text.substr(0, kKeptCharacters));
    out += u" ...";
    return out;
}

int CommandBarHeight(double scale) {
    // Truncating twice matters: scale 1.1 gives 26, then 28, where a single truncation of 24 * 1.1
    // * 1.1 would give 29.
    const int first = static_cast<int>(24 * scale);
    return static_cast<int>(first * scale);
}

Point CenterPosition(const Rect& area, const Rect& centre, int width, int height) {
    Point p;
    p.x = (centre.left + centre.right) / 2 - width / 2;
    p.y = (centre.top + centre.bottom) / 2 - height / 2;
    p.x = Clamp(p.x, width, area.left, area.right);
    p.y = Clamp(p.y, height, area.top, area.bottom);
    return p;
}
