/*
 * Converts cleaning options between their text form and values: area masks, excluded file names
 * and bounded numbers. Split and Trim cut the text into views, and Fold makes the comparisons
 * ignore case. Unusable area lists and numbers fall back to a default instead of reporting an
 * error.
 */
#include "reclaim/clean_options.h"

namespace {

bool IsSeparator(char16_t c, bool blanks) {
    return c == u',' || c == u';' || (blanks && (c == u' ' || c == u'\t'));
}

std::u16string_view Trim(std::u16string_view s) {
    auto drop = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'"' || c == u'\r' || c == u'\n'; };
    while (!s.empty() && drop(s.front())) s.remove_prefix(1);
    while (!s.empty() && drop(s.back())) s.remove_suffix(1);
    return s;
}

// The items are views into s, so the text must outlive the result.
std::vector<std::u16string_view> Split(std::u16string_view s, bool blanks) {
    std::vector<std::u16string_view> out;
    size_t start = 0;
    // Runs one step past the end so that the last item is closed without a separator after it;
    // s[i] is not read there.
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || IsSeparator(s[i], blanks)) {
            std::u16string_view item = Trim(s.substr(start, i - start));
            if (!item.empty()) out.push_back(item);
            start = i + 1;
        }
    }
    return out;
}

char16_t Fold(char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7)) return static_cast<char16_t>(c + 0x20);
    return c;
}

// Bytes of b are widened through unsigned char, since a signed char from 0x80 up would become a
// 0xFFxx unit and match nothing in Latin-1.
bool SameText(std::u16string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(static_cast<char16_t>(static_cast<unsigned char>(b[i])))) return false;
    return true;
}

}  // namespace

AreaMask ParseAreaList(std::optional<std::u16string_view> value) {
    if (!value) return DefaultAreas();
    const std::vector<std::u16string_view> items = Split(*value, true);
    if (items.empty()) return DefaultAreas();
    // Only a lone "none" means no areas; beside other words it is looked up like an area name.
    if (items.size() == 1 && SameText(items[0], "none")) return 0;
    AreaMask mask = 0;
    bool known = false;
    for (std::u16string_view item : items) {
        for (const AreaInfo& a : AllAreas()) {
            if (SameText(item, a.shortName)) {
                mask |= AreaBit(a.id);
                known = true;
            }
        }
    }
    // Unknown words are skipped while at least one is known; if none is, the mask of 0 would mean
    // "clean nothing", so the default is used.
    return known ? mask : DefaultAreas();
}

std::u16string AreaListText(AreaMask areas) {
    std::u16string out;
    for (const AreaInfo& a : AllAreas()) {
        if (!(areas & AreaBit(a.id))) continue;
        if (!out.empty()) out += u',';
        for (char c : a.shortName) out += static_cast<char16_t>(c);
    }
    // An empty text would be read back by ParseAreaList as the default areas, so an empty mask has
    // to be spelled out.
    return out.empty() ? u"none" : out;
}

std::vector<std::u16string> ParseExclusionList(std::u16string_view value) {
    std::vector<std::u16string> out;
    // Blanks do not separate here, because file names may contain them.
    for (std::u16string_view item : Split(value, false)) {
        const size_t slash = item.find_last_of(u"\\/");
        if (slash != std::u16string_view::npos) item = Trim(item.substr(slash + 1));
        if (item.empty()) continue;
        bool seen = false;
        for (const std::u16string& have : out) seen = seen || SameFileName(have, item);
        // The first spelling is kept with its case, since SameFileName folds only while comparing.
        if (!seen) out.emplace_back(item);
    }
    return out;
}

uint32_t ParseBoundedCount(std::optional<std::u16string_view> value, uint32_t lo, uint32_t hi, uint32_t fallback) {
    if (!value) return fallback;
    const std::u16string_view s = Trim(*value);
    // Nine digits reach at most 999999999, which fits 32 bits, so the sum below cannot overflow.
    // Leading zeros count towards the nine.
    if (s.empty() || s.size() > 9) return fallback;
    uint32_t n = 0;
    for (char16_t c : s) {
        if (c < u'0' || c > u'9') return fallback;
        n = n * 10 + static_cast<uint32_t>(c - u'0');
    }
    // A number out of range gives the fallback and is not pulled to the nearer bound: with 1 to
    // 10, 11 gives the fallback, not 10.
    return n < lo || n > hi ? fallback : n;
}

bool SameFileName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}
