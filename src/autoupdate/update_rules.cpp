/*
 * Holds the rules of the update exchange that need no system call: token arithmetic, strict number
 * and version parsing, version order, clipboard markers and hexadecimal text. The functions keep
 * no state, so a result depends only on the arguments and the constants. Malformed input is
 * reported through the return value, and ReadTokenEcho reads back what TokenDecimal writes.
 */
#include "autoupdate/update_rules.h"

namespace {

constexpr char16_t kCancelPrefix[] = u"Cancel-AUTOUPDATE-2021_";
// Shared with the maker's page.
constexpr char16_t kCancelCode[] = u"QWZMKTRVNBXHLPYDCJGFSUOAEIK";
constexpr char16_t kCancelSuffix[] = u"_Tallowmere";

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// One component without its leading zeros ("" for zero).
std::u16string_view Significant(std::u16string_view part) {
    while (!part.empty() && part.front() == u'0') part.remove_prefix(1);
    return part;
}

// Takes the text before the first dot and moves rest past it. Without a dot the whole text is the
// part; an empty rest gives an empty part.
std::u16string_view NextPart(std::u16string_view& rest) {
    const size_t dot = rest.find(u'.');
    std::u16string_view part = rest.substr(0, dot);
    rest = dot == std::u16string_view::npos ? std::u16string_view{} : rest.substr(dot + 1);
    return part;
}

}  // namespace

uint32_t UpdateTokenAt(uint64_t seconds) { return static_cast<uint32_t>(seconds) * kTokenFactor; }

uint32_t TokenEcho(uint32_t token) { return token * kTokenEchoFactor; }

std::u16string TokenDecimal(uint32_t token) {
    // The token is written as a signed number, so 0xFFFFFFFF becomes "-1". The 64-bit type lets -v
    // hold 2147483648 for the smallest value.
    const int64_t v = static_cast<int32_t>(token);
    uint64_t mag = v < 0 ? static_cast<uint64_t>(-v) : static_cast<uint64_t>(v);
    std::u16string digits;
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + mag % 10));
        mag /= 10;
    } while (mag > 0);
    if (v < 0) digits.insert(digits.begin(), u'-');
    return digits;
}

uint32_t ReadTokenEcho(std::string_view text) {
    // Eleven characters fit the longest form, "-2147483648", and keep v far from overflowing.
    if (text.empty() || text.size() > 11) return 0;
    const bool negative = text[0] == '-';
    if (negative) text.remove_prefix(1);
    if (text.empty()) return 0;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        v = v * 10 + uint64_t(c - '0');
    }
    // Only a 32-bit value's own decimal text, read signed or unsigned.
    if (negative ? v > 0x80000000ull : v > 0xFFFFFFFFull) return 0;
    const uint32_t low = static_cast<uint32_t>(v);
    // Both spellings meet in one value: "-1" and "4294967295" each give 0xFFFFFFFF.
    return negative ? 0u - low : low;
}

std::optional<uint32_t> ParseStrictLength(std::u16string_view text) {
    if (text.empty()) return std::nullopt;
    uint64_t v = 0;
    for (char16_t c : text) {
        if (!IsDigit(c)) return std::nullopt;
        v = v * 10 + uint64_t(c - u'0');
        // Testing after each digit keeps v small enough that the next multiplication cannot
        // overflow, however long the text is.
        if (v > UINT32_MAX) return std::nullopt;
    }
    return static_cast<uint32_t>(v);
}

// Drops everything up to the first space and trims the rest: "Name 1.2 " gives "1.2", and text
// without a space gives nothing.
std::u16string VersionTextOf(std::u16string_view s) {
    const size_t space = s.find(u' ');
    if (space == std::u16string_view::npos) return {};
    s = s.substr(space + 1);
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return std::u16string(s);
}

bool IsVersionText(std::u16string_view v) {
    if (v.empty() || v.size() > 64) return false;
    // True at the start and after each dot, so "1..2" fails at its second dot and "1." at the end.
    bool partEmpty = true;
    for (char16_t c : v) {
        if (c == u'.') {
            if (partEmpty) return false;
            partEmpty = true;
        } else if (IsDigit(c)) {
            partEmpty = false;
        } else {
            return false;
        }
    }
    return !partEmpty;
}

int CompareVersions(std::u16string_view a, std::u16string_view b) {
    // The shorter version runs out first and then supplies empty parts, which count as zero: 1.2
    // equals 1.2.0.
    while (!a.empty() || !b.empty()) {
        const std::u16string_view pa = Significant(NextPart(a));
        const std::u16string_view pb = Significant(NextPart(b));
        // Without leading zeros the longer number is the larger, so no conversion can overflow: 10
        // beats 9 by length, 12 beats 10 by its characters.
        if (pa.size() != pb.size()) return pa.size() < pb.size() ? -1 : 1;
        const int c = pa.compare(pb);
        if (c != 0) return c < 0 ? -1 : 1;
    }
    return 0;
}

bool HoldsUpdateAnswer(std::u16string_view text, std::u16string_view keptHash) {
    const std::u16string marker = u"Ihre_SHA=" + std::u16string(keptHash);
    // The search starts at index 1, so a marker at the very beginning of the text does not count.
    return text.size() > 1 && text.find(marker, 1) != std::u16string_view::npos;
}

std::u16string CancelMarker() {
    return std::u16string(kCancelPrefix) + kCancelCode + kCancelSuffix;
}

bool HoldsCancelMarker(std::u16string_view text) {
    return text.find(CancelMarker()) != std::u16string_view::npos;
}

int SiteVariant(int langIndex, bool tzKnown, long biasMinutes) {
    if (langIndex == 0) return 0;
    // Language index 0 has already won regardless of the zone. A known bias within four hours of
    // UTC gives 1, so -60 gives 1, while 300 or an unknown zone gives 2.
    if (tzKnown && biasMinutes >= -240 && biasMinutes <= 240) return 1;
    return 2;
}

int SecureSiteTextId(int variant) { return variant == 0 ? 30 : variant == 1 ? 31 : 32; }

bool IsSha256Text(std::u16string_view s) {
    if (s.size() != 64) return false;
    for (char16_t c : s)
        if (!(IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) return false;
    return true;
}

std::string HexLower(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed;
        // 0xAF gives "af".
        out += kDigits[uint8_t(c) >> 4];
        out += kDigits[uint8_t(c) & 15];
    }
    return out;
}

std::string AsciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}
