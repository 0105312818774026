/*
 * Holds the text rules for finding and decoding the INI file: folder comparison, choice of
 * location, number parsing and the encoding decision. NormalizeFolder brings folders to one form,
 * so IsInsideFolder can work by prefix alone. DecideIniEncoding sorts the whole content by mark,
 * NUL bytes and UTF-8 validity. Validation and conversion of UTF-8 share one sequence decoder, so
 * they agree on what is well formed.
 */
#include "settings/ini_rules.h"

#include <algorithm>
#include <climits>

#include "app/cmdline.h"

std::u16string NormalizeFolder(std::u16string_view folder) {
    std::u16string out;
    out.reserve(folder.size() + 1);
    // A share's "\\server" (or "\\?\") must keep both of its backslashes.
    if (folder.substr(0, 2) == u"\\\\") {
        out = u"\\\\";
        folder.remove_prefix(2);
        while (!folder.empty() && folder.front() == u'\\') folder.remove_prefix(1);
    }
    for (char16_t c : folder) {
        if (c == u'\\' && !out.empty() && out.back() == u'\\') continue;
        out.push_back(c);
    }
    if (out.empty() || out.back() != u'\\') out.push_back(u'\\');
    return LowerAscii(out);
}

// The result is a view into the argument and must not outlive it. A path without a backslash has
// an empty folder part.
std::u16string_view FolderOfPath(std::u16string_view path) {
    size_t slash = path.find_last_of(u'\\');
    return slash == std::u16string_view::npos ? std::u16string_view() : path.substr(0, slash + 1);
}

std::u16string_view FileNameOfPath(std::u16string_view path) {
    size_t slash = path.find_last_of(u'\\');
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

std::u16string JoinPath(std::u16string_view folder, std::u16string_view name) {
    std::u16string out(folder);
    if (out.empty() || out.back() != u'\\') out.push_back(u'\\');
    while (!name.empty() && name.front() == u'\\') name.remove_prefix(1);
    out.append(name);
    return out;
}

bool IsPortableExeName(std::u16string_view exeFileName) {
    const std::u16string name = LowerAscii(exeFileName);
    for (std::u16string_view mark : {u"_p", u"_portable", u"_port"}) {
        // Only the first occurrence of each mark counts: "app_print.exe" matches at 3 and is
        // portable, while "_pa_p.exe" finds "_p" at 0 and is not.
        size_t at = name.find(mark);
        if (at != std::u16string::npos && at > 0) return true;
    }
    return false;
}

// Needs both sides normalised. The parent's closing backslash keeps "c:\temp2\" from passing as
// inside "c:\temp\"; a folder counts as inside itself.
bool IsInsideFolder(std::u16string_view folder, std::u16string_view parent) {
    return !parent.empty() && folder.substr(0, parent.size()) == parent;
}

bool IsUsableIniArgument(std::u16string_view iniArg) { return iniArg.size() > 3; }

IniLocation ChooseIniLocation(bool exeInTemp, bool besideIsFile, const std::function<bool()>& probe,
                              std::u16string_view iniArg) {
    if (!exeInTemp && besideIsFile && probe()) return IniLocation::BesideExe;
    return IsUsableIniArgument(iniArg) ? IniLocation::CommandLine : IniLocation::AppData;
}

int ParseLeadingInt(std::u16string_view text) {
    size_t i = 0;
    auto blank = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    while (i < text.size() && blank(text[i])) ++i;
    bool negative = false;
    // At most one sign is taken, so "+-5" stops at the minus and gives 0.
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    // Accumulate as a negative number so INT_MIN itself is reachable.
    long long value = 0;
    // "-12" runs through 0, -1 and -12; for "12" the same -12 is negated at the end.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 - (text[i] - u'0');
        if (value < static_cast<long long>(INT_MIN)) {
            // One below INT_MIN marks the number as out of range. Each further digit lands below
            // the limit again and is pulled back here, so the long long cannot overflow.
            value = static_cast<long long>(INT_MIN) - 1;  // saturated; keep scanning harmlessly
        }
    }
    if (negative) return value < INT_MIN ? INT_MIN : static_cast<int>(value);
    // "2147483648" arrives as exactly INT_MIN, which is not saturated yet; its negation exceeds
    // INT_MAX and is clamped here.
    return -value > INT_MAX ? INT_MAX : static_cast<int>(-value);
}

namespace {

constexpr std::string_view kUtf8Mark("\xEF\xBB\xBF", 3);

bool StartsWithUtf16Mark(std::string_view b) {
    return b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xFE;
}

// Length of the well-formed UTF-8 sequence at b[i] and its code point; 0 when ill-formed.
size_t Utf8Sequence(std::string_view b, size_t i, char32_t* cp) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(b[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) {
        *cp = c;
        return 1;
    }
    size_t n;
    char32_t v, min;
    // C0 and C1 could only begin overlong two-byte forms, and 80 to BF are continuation bytes, so
    // none of them may start a sequence.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2, v = c & 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, v = c & 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, v = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the data is ill-formed; this check also keeps the loop
    // below within bounds.
    if (i + n > b.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        v = (v << 6) | (byte(i + k) & 0x3F);
    }
    // The minimum for the length rejects overlong forms: E0 80 80 decodes to 0, below 0x800.
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    *cp = v;
    return n;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp;
        const size_t n = Utf8Sequence(bytes, i, &cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::u16string Utf8ToUtf16(std::string_view bytes) {
    if (bytes.substr(0, 3) == kUtf8Mark) bytes.remove_prefix(3);
    std::u16string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp;
        size_t n = Utf8Sequence(bytes, i, &cp);
        if (n == 0) {
            // Only one byte is skipped, so decoding resumes at the very next one. A lone E2 82 at
            // the end therefore gives two replacement characters.
            cp = 0xFFFD;
            n = 1;
        }
        i += n;
        // Beyond the first plane a surrogate pair is needed: U+1F600 leaves 0xF600, which splits
        // into D83D and DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

bool LooksLikeUnmarkedUtf16(std::string_view bytes) {
    if (bytes.empty() || bytes.size() % 2 != 0) return false;
    bool ascii = false;
    bool highPending = false;
    for (size_t i = 0; i < bytes.size(); i += 2) {
        const char16_t u = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 static_cast<unsigned char>(bytes[i + 1]) << 8);
        const bool low = u >= 0xDC00 && u <= 0xDFFF;
        // One comparison covers both faults: a low surrogate with no high one before it, and a
        // high one not followed by a low one.
        if (highPending != low) return false;
        highPending = u >= 0xD800 && u <= 0xDBFF;
        if (u == 0 || u == 0xFFFE || u == 0xFFFF) return false;
        if (u < 0x20 && u != u'\t' && u != u'\r' && u != u'\n') return false;
        if (u < 0x80) ascii = true;
    }
    // A high surrogate still pending at the end has no partner, so the text is refused.
    return ascii && !highPending;
}

bool HoldsIniText(std::string_view content) {
    if (StartsWithUtf16Mark(content)) return true;
    if (content.find('\0') == std::string_view::npos) return true;
    return LooksLikeUnmarkedUtf16(content);
}

IniEncodingAction DecideIniEncoding(bool exists, bool opened, std::string_view content) {
    if (!exists) return IniEncodingAction::CreateMarked;
    if (!opened) return IniEncodingAction::LeaveAlone;
    if (StartsWithUtf16Mark(content)) return IniEncodingAction::Keep;
    if (!HoldsIniText(content)) return IniEncodingAction::LeaveAlone;
    // HoldsIniText has already passed this content, so a NUL byte here means UTF-16 that lacks
    // only its mark.
    if (content.find('\0') != std::string_view::npos) return IniEncodingAction::AddMark;
    // The writer said UTF-8; a stray bad byte is no reason to read it as ANSI.
    if (content.substr(0, 3) == kUtf8Mark) return IniEncodingAction::ConvertUtf8;
    // Plain ASCII reads the same either way; other bytes that form UTF-8 are
    // UTF-8, since code-page text almost never does.
    const bool ascii = std::all_of(content.begin(), content.end(), [](char c) { return (c & 0x80) == 0; });
    if (!ascii && IsValidUtf8(content)) return IniEncodingAction::ConvertUtf8;
    // An empty file counts as ASCII and ends up here too.
    return IniEncodingAction::ConvertAnsi;
}

std::string Utf16LeFileBytes(std::u16string_view text) {
    std::string out;
    out.reserve(2 + text.size() * 2);
    out.push_back(static_cast<char>(0xFF));
    out.push_back(static_cast<char>(0xFE));
    for (char16_t c : text) {
        // Shifting writes the low byte first whatever the byte order of the machine.
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}
