/*
 * Turns the memory load into what the tray shows. CShownLoad steadies the figure over time, and it
 * is the only part here that keeps state. DrawFigure takes its colours from LookOf and paints a
 * badge with the digits into a square of 32-bit pixels. TrayTooltip formats load and free memory,
 * puts them into a pattern with FillPlaceholders and shortens the result with CutUtf16.
 */
#include "reclaim/tray_figure.h"

#include <algorithm>
#include <array>

namespace {

// A 3 x 5 digit font, one row per entry, bit 2 the left column.
constexpr std::array<std::array<uint8_t, 5>, 10> kDigits = {{
    {7, 5, 5, 5, 7},  // 0
    {2, 6, 2, 2, 7},  // 1
    {7, 1, 7, 4, 7},  // 2
    {7, 1, 7, 1, 7},  // 3
    {5, 5, 7, 1, 1},  // 4
    {7, 4, 7, 1, 7},  // 5
    {7, 4, 7, 5, 7},  // 6
    {7, 1, 1, 1, 1},  // 7
    {7, 5, 7, 5, 7},  // 8
    {7, 5, 7, 1, 7},  // 9
}};
constexpr int kGlyphW = 3, kGlyphH = 5;

std::u16string Number(uint64_t n) {
    std::u16string s;
    // The body runs before the test, so 0 gives "0" and not an empty text.
    do {
        s.insert(s.begin(), static_cast<char16_t>(u'0' + n % 10));
        n /= 10;
    } while (n);
    return s;
}

}  // namespace

int CShownLoad::Update(int64_t now, int load) {
    // A negative value means nothing has been shown yet; the first sample is taken at once.
    if (shown_ < 0) {
        shown_ = load;
        shownAt_ = now;
        return shown_;
    }
    if (load == shown_) {
        // Coming back to the shown figure restarts the settling time, so a load flickering between
        // 50 and 51 does not add up to a lasting change.
        differentSince_ = -1;
        return shown_;
    }
    if (differentSince_ < 0) differentSince_ = now;
    const bool jump = load >= shown_ + 2 || load <= shown_ - 2;
    const bool lasting = now - differentSince_ >= kFigureSettleSeconds;
    // With 50 shown, 52 is a jump but 51 has to last. Even a jump waits until the shown figure has
    // stood for kFigureSettleSeconds.
    if ((jump || lasting) && now - shownAt_ >= kFigureSettleSeconds) {
        shown_ = load;
        shownAt_ = now;
        differentSince_ = -1;
    }
    return shown_;
}

LoadLevel LevelOf(int loadPercent, int threshold) {
    const int top = threshold > 0 ? threshold : 90;
    // A threshold of 80 gives High from 70 and Critical from 80; without one the steps are 70 and
    // 90.
    const int middle = threshold > 0 ? threshold - 10 : 70;
    if (loadPercent >= top) return LoadLevel::Critical;
    if (loadPercent >= middle) return LoadLevel::High;
    return LoadLevel::Normal;
}

LevelLook LookOf(LoadLevel level) {
    switch (level) {
    case LoadLevel::Normal: return {0x1B7F3A, 0xFFFFFF};
    case LoadLevel::High: return {0xF2B705, 0x000000};
    case LoadLevel::Critical: return {0xC8102E, 0xFFFFFF};
    }
    return {0x1B7F3A, 0xFFFFFF};
}

std::vector<uint32_t> DrawFigure(const TrayFigure& figure, int size) {
    if (size <= 0) return {};
    std::vector<uint32_t> px(static_cast<size_t>(size) * size, 0);
    const LevelLook look = LookOf(figure.level);
    const uint32_t bg = 0xFF000000u | look.background, fg = 0xFF000000u | look.digits;
    // Corners cut by a radius of size/8, so the square reads as a badge.
    const int r = std::max(1, size / 8);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // dx and dy are 0 away from the edges, so only corner pixels can fail the circle test.
            // At size 16, r is 2: the corner pixel has 4 + 4 = 8 > 4 and stays transparent, as do
            // its two direct neighbours with 1 + 4 = 5.
            const int dx = x < r ? r - x : (x >= size - r ? x - (size - r - 1) : 0);
            const int dy = y < r ? r - y : (y >= size - r ? y - (size - r - 1) : 0);
            if (dx * dx + dy * dy <= r * r) px[static_cast<size_t>(y) * size + x] = bg;
        }
    // Clamping first keeps a negative load from becoming huge in the unsigned cast and limits the
    // figure to three digits.
    const std::u16string digits = Number(static_cast<uint64_t>(std::clamp(figure.load, 0, 100)));
    const int n = static_cast<int>(digits.size());
    // One glyph column of space between digits. The margin is one pixel at
    // 16 px, where every pixel counts, and grows with the size so larger
    // icons keep the badge around the figure.
    const int margin = std::max(1, (size - 16) / 4 + 1);
    const int inner = std::max(1, size - 2 * margin);
    // Glyphs grow in whole pixels, at most twice as tall as wide, never wider than tall.
    int sx = std::max(1, inner / (n * (kGlyphW + 1) - 1));
    const int sy = std::max(1, std::min(inner / kGlyphH, 2 * sx));
    // "100" at 16 px: inner is 14 and the text 11 columns wide, so sx is 1 and sy 2. A single
    // digit would get sx 4 and sy 2, and is cut to 2 by 2 here.
    sx = std::min(sx, sy);
    const int w = sx * (n * (kGlyphW + 1) - 1), h = sy * kGlyphH;
    const int left = (size - w) / 2, top = (size - h) / 2;
    for (int i = 0; i < n; ++i) {
        const auto& glyph = kDigits[digits[i] - u'0'];
        for (int gy = 0; gy < kGlyphH; ++gy)
            for (int gx = 0; gx < kGlyphW; ++gx) {
                if (!(glyph[gy] & (4 >> gx))) continue;
                for (int y = 0; y < sy; ++y)
                    for (int x = 0; x < sx; ++x) {
                        const int px_x = left + (i * (kGlyphW + 1) + gx) * sx + x, px_y = top + gy * sy + y;
                        // Needed for tiny icons, where the minimum scale of 1 can exceed the room:
                        // "100" is 11 pixels wide and at size 8 starts at -1.
                        if (px_x >= 0 && px_x < size && px_y >= 0 && px_y < size)
                            px[static_cast<size_t>(px_y) * size + px_x] = fg;
                    }
            }
    }
    return px;
}

std::u16string_view CutUtf16(std::u16string_view text, size_t maxUnits) {
    if (text.size() <= maxUnits) return text;
    size_t n = maxUnits;
    // A high surrogate as the last unit kept would lose its partner.
    if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] < 0xDC00) --n;
    return text.substr(0, n);
}

std::u16string FillPlaceholders(std::u16string_view pattern, std::u16string_view arg1, std::u16string_view arg2) {
    std::u16string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // Other percent signs are copied as they are. Only the pattern is scanned, so a "%2"
        // inside an inserted argument stays text.
        if (pattern[i] == u'%' && i + 1 < pattern.size() && (pattern[i + 1] == u'1' || pattern[i + 1] == u'2')) {
            out += pattern[i + 1] == u'1' ? arg1 : arg2;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

std::u16string TrayTooltip(std::u16string_view pattern, int loadPercent, uint64_t freeBytes,
                           std::u16string_view decimalSeparator, size_t capacity) {
    // Tenths of a gigabyte (2^30 bytes), rounded.
    const uint64_t tenths = (freeBytes / (1ull << 20) * 10 + 512) / 1024;
    // Rounding before the split lets the carry reach the whole part: 4055 MB gives 41062 / 1024 =
    // 40 tenths, shown as 4 and 0.
    const std::u16string gb = Number(tenths / 10) + std::u16string(decimalSeparator) + Number(tenths % 10);
    const std::u16string load = Number(static_cast<uint64_t>(std::clamp(loadPercent, 0, 100))) + u" %";
    const std::u16string text = FillPlaceholders(pattern, load, gb + u" GB");
    // Leaves one unit for a terminating null; the test keeps a capacity of 0 from wrapping round.
    return std::u16string(CutUtf16(text, capacity > 0 ? capacity - 1 : 0));
}
