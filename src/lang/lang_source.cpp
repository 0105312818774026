/*
 * Joins UTF-8 source files into one UTF-16 text and checks it on the way. BuildLangText takes each
 * file through Utf8ToUtf16 and NormaliseLineEnds, appends the result and notes the range it fills.
 * Only when all files are joined does it search for misplaced "##" pairs, using those ranges to
 * turn a position back into a file name and line. Utf16LeBytes is a separate step for writing such
 * a text out as bytes.
 */
#include "lang/lang_source.h"

bool Utf8ToUtf16(std::string_view in, std::u16string& out, size_t* badOffset)
{
    out.clear();
    // UTF-16 never needs more units than UTF-8 has bytes (four bytes give at most two units), so
    // this reserve is enough.
    out.reserve(in.size());
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const size_t n = in.size();
    size_t i = 0;
    auto fail = [&](size_t at) {
        if (badOffset)
            *badOffset = at;
        return false;
    };
    while (i < n) {
        const unsigned b0 = s[i];
        if (b0 < 0x80) {
            out.push_back(static_cast<char16_t>(b0));
            ++i;
            continue;
        }
        int extra;
        char32_t cp;
        char32_t minCp;
        if ((b0 & 0xE0) == 0xC0) {
            // minCp is the smallest value that needs this length; the check after the loop uses it
            // to refuse overlong forms. Example: C3 A9 starts with cp = 3 and ends as 3 * 64 +
            // 0x29 = 0xE9.
            extra = 1, cp = b0 & 0x1F, minCp = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            extra = 2, cp = b0 & 0x0F, minCp = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            extra = 3, cp = b0 & 0x07, minCp = 0x10000;
        } else {
            return fail(i);
        }
        // The lead byte counts too: a three-byte sequence with two bytes left gives 2 <= 2 and
        // fails before anything is read past the end.
        if (n - i <= static_cast<size_t>(extra))
            return fail(i);
        for (int k = 1; k <= extra; ++k) {
            const unsigned b = s[i + k];
            if ((b & 0xC0) != 0x80)
                return fail(i);
            cp = (cp << 6) | (b & 0x3F);
        }
        if (cp < minCp || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return fail(i);
        if (cp >= 0x10000) {
            // Splits the 20 remaining bits into two halves of ten: U+1F600 leaves 0xF600, which
            // gives D83D and DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

std::u16string NormaliseLineEnds(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r') {
            // Skipping the LF here keeps a CR LF pair from being counted as two line ends.
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += u"\r\n";
        } else if (c == u'\n') {
            out += u"\r\n";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::vector<uint8_t> Utf16LeBytes(std::u16string_view text)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t c : text) {
        // Low byte first whatever the host's byte order, so U+FEFF becomes FF FE.
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    return bytes;
}

namespace {

// One-based line number of pos, found by counting LF only. In raw file bytes a lone CR therefore
// does not start a new line.
template <class S>
size_t LineOf(const S& text, size_t pos)
{
    size_t line = 1;
    for (size_t i = 0; i < pos && i < text.size(); ++i)
        if (text[i] == '\n')
            ++line;
    return line;
}

}  // namespace

bool BuildLangText(const std::vector<LangSourceFile>& files, std::u16string& text, std::string& error)
{
    text.assign(1, u'\xFEFF');
    error.clear();
    struct Span {
        size_t begin;
        size_t end;
    };
    std::vector<Span> spans;
    spans.reserve(files.size());
    std::u16string decoded;
    for (const LangSourceFile& f : files) {
        std::string_view bytes(f.bytes);
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
            bytes.remove_prefix(3);
        size_t bad = 0;
        if (!Utf8ToUtf16(bytes, decoded, &bad)) {
            // The decoder saw the bytes without their BOM, so its three bytes are added back to
            // give an offset into the real file.
            error = f.name + ":" + std::to_string(LineOf(bytes, bad)) + ": invalid UTF-8 at byte offset " +
                    std::to_string(bad + (f.bytes.size() - bytes.size()));
            return false;
        }
        std::u16string part = NormaliseLineEnds(decoded);
        if (!part.empty() && part.back() != u'\n')
            part += u"\r\n";
        spans.push_back({text.size(), text.size() + part.size()});
        text += part;
    }

    // The reader splits sections at every "##", so a pair anywhere else would
    // cut a text in two.
    size_t fileIdx = 0;
    // Moving on by one unit, not two, also catches "###": the pair at the file's start is allowed,
    // the overlapping one after it is not.
    for (size_t pos = text.find(u"##"); pos != std::u16string::npos; pos = text.find(u"##", pos + 1)) {
        // Positions only grow, so fileIdx never has to go back. Empty files are passed over
        // because their end equals their begin. A pair cannot straddle two files, since each
        // non-empty part ends in LF.
        while (fileIdx < spans.size() && spans[fileIdx].end <= pos)
            ++fileIdx;
        if (fileIdx < spans.size() && spans[fileIdx].begin == pos)
            continue;
        const Span& sp = spans[fileIdx];
        const std::u16string_view file(text.data() + sp.begin, sp.end - sp.begin);
        error = files[fileIdx].name + ":" + std::to_string(LineOf(file, pos - sp.begin)) +
                ": \"##\" is only allowed at the start of a file's first line";
        return false;
    }
    return true;
}
