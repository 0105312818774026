/*
 * Turns the live counters of a running test into display text. MemTestProgressOf takes one
 * snapshot of the shared atomics into a plain view, and MemTestProgressLine formats that view
 * without touching the counters again. The error cells and the UTF-8 conversion are separate
 * helpers that depend only on their arguments.
 */
#include "memtest/memtest_progress_text.h"

#include <algorithm>
#include <cstdio>

#include "memtest/memtest_report.h"

namespace {
constexpr int kTextPass = 539;
constexpr int kTextMBps = 557;

std::u16string Ascii(const char* s) {
    std::u16string out;
    for (; *s; ++s) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s)));
    return out;
}
}  // namespace

MemTestProgressView MemTestProgressOf(const MemTestProgress& p, unsigned passes, uint64_t elapsedMs) {
    MemTestProgressView v;
    v.pattern = static_cast<MemPattern>(std::min<unsigned>(p.pattern.load(), kMemPatternCount - 1));
    v.pass = p.pass.load();
    v.passes = passes;
    v.elapsedMs = elapsedMs;
    v.errors = p.errors.load();
    // The two counters are read separately while workers add to them, so the done figure is capped
    // at the total.
    const uint64_t total = p.passBytesTotal.load(), done = std::min(p.passBytesDone.load(), total);
    const double inPass = total ? static_cast<double>(done) / static_cast<double>(total) : 0.0;
    // In pass 2 of 4, half done, this is (1 + 0.5) / 4 = 0.375, or 375 permille. The max keeps
    // pass 0, seen before the first pass starts, from wrapping below zero.
    const double share = passes ? (std::max(1u, v.pass) - 1 + inPass) / passes : inPass;
    v.permille = static_cast<unsigned>(std::clamp(share, 0.0, 1.0) * 1000.0);
    v.mbPerSecond = elapsedMs ? p.bytesDone.load() / 1000 / elapsedMs : 0;  // bytes/ms / 1000 = MB/s
    return v;
}

std::u16string MemTestProgressLine(const MemTestProgressView& v, TextSource text) {
    char buf[96];
    std::u16string line = Ascii(MemPatternName(v.pattern)) + u"  \u00b7  " + MemTestLabel(text, kTextPass) + u" ";
    std::snprintf(buf, sizeof buf, v.passes ? "%u/%u" : "%u", v.pass, v.passes);
    line += Ascii(buf);
    // 375 permille prints as 37.5 without floating point. The byte \xb7 becomes U+00B7 because
    // Ascii widens each byte through unsigned char.
    std::snprintf(buf, sizeof buf, "  \xb7  %u.%u %%  \xb7  %llu s  \xb7  %llu ", v.permille / 10, v.permille % 10,
                  static_cast<unsigned long long>(v.elapsedMs / 1000), static_cast<unsigned long long>(v.mbPerSecond));
    line += Ascii(buf);
    const std::u16string mbps = MemTestLabel(text, kTextMBps);
    return line + (mbps.empty() ? u"MB/s" : mbps);
}

MemTestCells MemTestErrorCells(const MemTestError& e) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", e.elapsedNs / 1e9);
    return {Ascii(MemPatternName(e.pattern)), Ascii(buf)};
}

std::string MemTestUtf8(const std::u16string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t c = s[i];
        // A surrogate pair is joined and its second half skipped: D83D DE00 gives 0x10000 + 0xF400
        // + 0x200 = 0x1F600, written as four bytes.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}
