/*
 * Picks an encoding for a file's raw bytes and converts them to UTF-16. DecodeTranslationBytes
 * asks DetectTextEncoding, skips the mark if there is one, and runs the matching decoder or hands
 * the whole buffer to the caller's ANSI function. Utf8Sequence is the one judge of well-formed
 * UTF-8: detection and decoding both step through the bytes with it, so unmarked text accepted as
 * UTF-8 has no malformed sequence left to replace.
 */
#include "lang/translation_decode.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Length of the UTF-8 sequence at p and its code point, or 0 when the
// sequence is malformed (then `cp` is unspecified).
size_t Utf8Sequence(const uint8_t* p, size_t left, char32_t* cp) {
    const uint8_t b = p[0];
    size_t n;
    char32_t c, min;
    if (b < 0x80) {
        *cp = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        n = 2, c = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, c = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, c = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // Checked before the continuation bytes are read, so a sequence cut off by the end of the
    // buffer is malformed, not read past.
    if (n > left) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC grows from 0x2 to 0x82 to 0x20AC.
        c = (c << 6) | (p[i] & 0x3F);
    }
    // Below min means an overlong form: C0 80 gives 0, but two bytes must hold at least 0x80.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return 0;
    *cp = c;
    return n;
}

void AppendCodePoint(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // U+1F600 leaves 0xF600: the upper bits 0x3D give D83D, the lower ten 0x200 give DE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

std::u16string DecodeUtf8(const uint8_t* p, size_t count) {
    std::u16string out;
    out.reserve(count);
    for (size_t i = 0; i < count;) {
        char32_t c = 0;
        const size_t n = Utf8Sequence(p + i, count - i, &c);
        if (n == 0) {
            out += kReplacement;
            // Skips one byte only, so a good character after a broken lead survives: C3 41 becomes
            // U+FFFD and "A".
            ++i;
        } else {
            AppendCodePoint(out, c);
            i += n;
        }
    }
    return out;
}

std::u16string DecodeUtf16(const uint8_t* p, size_t count, bool bigEndian) {
    std::u16string out(count / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t a = p[2 * i], b = p[2 * i + 1];
        out[i] = static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    }
    return out;
}

}  // namespace

TextEncoding DetectTextEncoding(const uint8_t* bytes, size_t count) {
    if (count >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return TextEncoding::Utf16Le;
    if (count >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return TextEncoding::Utf16Be;
    if (count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) return TextEncoding::Utf8Bom;
    // Plain ASCII and an empty file pass as UTF-8 and never reach the ANSI conversion.
    return IsValidUtf8(bytes, count) ? TextEncoding::Utf8 : TextEncoding::Ansi;
}

bool IsValidUtf8(const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count;) {
        char32_t c = 0;
        const size_t n = Utf8Sequence(bytes + i, count - i, &c);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::u16string DecodeTranslationBytes(const std::vector<uint8_t>& bytes, const AnsiDecoder& ansi) {
    const uint8_t* p = bytes.data();
    const size_t n = bytes.size();
    switch (DetectTextEncoding(p, n)) {
    case TextEncoding::Utf16Le: return DecodeUtf16(p + 2, n - 2, false);
    case TextEncoding::Utf16Be: return DecodeUtf16(p + 2, n - 2, true);
    case TextEncoding::Utf8Bom: return DecodeUtf8(p + 3, n - 3);
    case TextEncoding::Utf8: return DecodeUtf8(p, n);
    case TextEncoding::Ansi: break;
    }
    return ansi ? ansi(p, n) : std::u16string();
}
