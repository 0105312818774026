/*
 * Computes zoom percentages, font heights and pixel sizes, and decodes an extended dialog template
 * into plain data. The parser reads the bytes strictly in order, so even fields whose values are
 * dropped must be consumed to reach the next one. It fills a local result and moves it to the
 * caller only after the last item, so a failed parse leaves the caller's object untouched.
 */
#include "framework/zoom.h"

#include <cstring>

namespace {

constexpr uint32_t kSetFontStyle = 0x40;  // DS_SETFONT (DS_SHELLFONT includes it)

// Little-endian reader over the template bytes; every read is bounds-checked
// so a short or damaged template fails instead of running off the end.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Word(uint16_t* v) {
        if (pos_ + 2 > size_) return false;
        *v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return true;
    }
    bool Dword(uint32_t* v) {
        uint16_t lo, hi;
        if (!Word(&lo) || !Word(&hi)) return false;
        *v = lo | (static_cast<uint32_t>(hi) << 16);
        return true;
    }
    bool Short(int* v) {
        uint16_t w;
        if (!Word(&w)) return false;
        *v = static_cast<int16_t>(w);
        return true;
    }
    bool Byte(uint8_t* v) {
        if (pos_ + 1 > size_) return false;
        *v = data_[pos_++];
        return true;
    }
    bool Skip(size_t n) {
        // The subtraction can't wrap because pos_ never exceeds size_; adding n to pos_ instead
        // could overflow for a huge n.
        if (n > size_ - pos_) return false;
        pos_ += n;
        return true;
    }
    // A zero-terminated UTF-16 string.
    bool String(std::u16string* s) {
        for (;;) {
            uint16_t c;
            if (!Word(&c)) return false;
            if (c == 0) return true;
            // A null target skips the string while still consuming it up to its terminator.
            if (s) s->push_back(static_cast<char16_t>(c));
        }
    }
    // Nothing (0), an ordinal (0xFFFF + word) or a string; true in `present` for the last two.
    bool SzOrOrd(bool* present) {
        uint16_t first;
        if (!Word(&first)) return false;
        if (first == 0) {
            *present = false;
            return true;
        }
        *present = true;
        // The marker word is already consumed, so only the ordinal behind it is left to read.
        if (first == 0xFFFF) {
            uint16_t ord;
            return Word(&ord);
        }
        return String(nullptr);
    }
    bool AlignDword() {
        // Rounds up relative to the start of the template, not to a memory address: position 30
        // becomes 32, and 32 stays.
        const size_t aligned = (pos_ + 3) & ~static_cast<size_t>(3);
        if (aligned > size_) return false;
        pos_ = aligned;
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

}  // namespace

double ZoomPercentFor(int level, int dpiX) {
    switch (level) {
    case 1: return 125;
    case 2: return 150;
    case 3: return 175;
    case 4: return 200;
    default: break;
    }
    // At 144 dpi the scale is 1.5 and the result 150.
    const double s = dpiX > 96 ? dpiX / 96.0 : 1.0;
    return 100 * s;
}

int SteppedZoomLevel(int level, int step) {
    // Only the sign of the step counts: a step of 3 from level 1 gives level 2.
    if (step < 0 && level > kMinZoomLevel) return level - 1;
    if (step > 0 && level < kMaxZoomLevel) return level + 1;
    return level;
}

bool ParseDialogTemplateEx(const void* data, size_t size, DialogTemplateInfo* out) {
    if (!data || !out) return false;
    Reader r(static_cast<const uint8_t*>(data), size);
    DialogTemplateInfo info;
    uint16_t version, signature, count;
    uint32_t helpId;
    if (!r.Word(&version) || !r.Word(&signature) || version != 1 || signature != 0xFFFF) return false;
    if (!r.Dword(&helpId) || !r.Dword(&info.exStyle) || !r.Dword(&info.style) || !r.Word(&count))
        return false;
    if (!r.Short(&info.x) || !r.Short(&info.y) || !r.Short(&info.cx) || !r.Short(&info.cy)) return false;
    bool hasClass = false;
    if (!r.SzOrOrd(&info.hasMenu) || !r.SzOrOrd(&hasClass) || !r.String(nullptr)) return false;
    // The font fields are present only with this style; reading them without it would take item
    // data for a font. The defaults of DialogFont stand otherwise.
    if (info.style & kSetFontStyle) {
        uint16_t points, weight;
        uint8_t italic, charset;
        if (!r.Word(&points) || !r.Word(&weight) || !r.Byte(&italic) || !r.Byte(&charset)) return false;
        info.font.points = points;
        info.font.weight = weight;
        info.font.italic = italic != 0;
        info.font.face.clear();
        if (!r.String(&info.font.face)) return false;
    }
    info.font.points = NormalizePointSize(info.font.points);
    info.items.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        DialogItem item;
        uint32_t itemHelp, itemEx;
        uint16_t extra;
        bool present = false;
        // Each item starts on a 4-byte boundary, while the strings and extra data before it can
        // end anywhere, so the padding is skipped first.
        if (!r.AlignDword() || !r.Dword(&itemHelp) || !r.Dword(&itemEx) || !r.Dword(&item.style)) return false;
        if (!r.Short(&item.x) || !r.Short(&item.y) || !r.Short(&item.cx) || !r.Short(&item.cy)) return false;
        // The two variable fields are the item's class and title, read only to get past them; the
        // word after them is the byte count of the creation data skipped next.
        if (!r.Dword(&item.id) || !r.SzOrOrd(&present) || !r.SzOrOrd(&present) || !r.Word(&extra))
            return false;
        if (!r.Skip(extra)) return false;
        info.items.push_back(item);
    }
    *out = std::move(info);
    return true;
}

int NormalizePointSize(int points) {
    // For 40000 the negation's low 16 bits are 65536 - 40000 = 25536; for -9 the result is 9.
    if (points < 0 || points > 32767) return static_cast<int>(static_cast<uint32_t>(-points) & 0xFFFFu);
    return points;
}

int ZoomFontHeight(int points, double percent) {
    // 8 points at 125 percent give 13.89, rounded to 14 and returned as -14; Windows takes a
    // negative font height as character height, not cell height.
    return -static_cast<int>(points * percent / 72 + 0.5);
}

// Averages the 52 letters with rounding: a width of 338 gives 338 / 26 = 13, and (13 + 1) / 2 = 7.
int BaseUnitX(int widthOf52Letters) { return (widthOf52Letters / 26 + 1) / 2; }

// With a base unit of 7, 50 units give 87.5 and become 88 pixels.
int DialogUnitsToPixelsX(int v, int baseX) { return static_cast<int>(v * baseX / 4.0 + 0.5); }

int DialogUnitsToPixelsY(int v, int baseY) { return static_cast<int>(v * baseY / 8.0 + 0.5); }
