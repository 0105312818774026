/*
 * Splits a command line into key and value runs and looks them up. Tokenize copies the line into
 * text_ and records positions in that copy; the lookup methods cut views out of it. Those views
 * stop being valid when Tokenize runs again or the object goes away, so callers must copy what
 * they want to keep.
 */
#include "app/cmdline.h"

namespace {

char16_t LowerUnit(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

}  // namespace

bool EqualsIgnoreAsciiCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerUnit(a[i]) != LowerUnit(b[i])) return false;
    return true;
}

std::u16string LowerAscii(std::u16string_view s) {
    std::u16string out(s);
    for (auto& c : out) c = LowerUnit(c);
    return out;
}

std::size_t CmdLineArgs::Tokenize(std::u16string_view line, char16_t separator) {
    count_ = 0;

    // Padding on both sides guarantees every run is closed by a space.
    std::u16string work;
    work.reserve(line.size() + 5);
    work += u' ';
    work += line;
    work += u"    ";

    // Spaces inside quotes become TABs so they do not split; the quotes go.
    bool inQuotes = false;
    text_.clear();
    text_.reserve(work.size());
    for (char16_t c : work) {
        if (c == u'"') {
            inQuotes = !inQuotes;
            continue;
        }
        text_ += (inQuotes && c == u' ') ? u'\t' : c;
    }

    // With ':' as separator, -ini:"C:\my dir\a.ini" -bg becomes key -ini with value C:\my
    // dir\a.ini, then key -bg without a value. Scanning stops at kMaxEntries, and later runs are
    // ignored.
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text_.size() && count_ < kMaxEntries; ++i) {
        if (text_[i] != u' ') continue;
        // Repeated spaces leave i equal to runStart, so they create no empty entries.
        if (i > runStart) {
            Entry& e = entries_[count_++];
            const std::u16string_view run(text_.data() + runStart, i - runStart);
            const std::size_t sep = run.find(separator);
            if (sep == std::u16string_view::npos) {
                // The stored positions stay right because the closing pass below swaps characters
                // one for one.
                e = Entry{{runStart, run.size()}, false, {}};
            } else {
                // Only the first separator splits: "C:\x" keeps its drive colon.
                e = Entry{{runStart, sep}, true, {runStart + sep + 1, run.size() - sep - 1}};
            }
        }
        runStart = i + 1;
    }

    // Quoted arguments get their spaces back (line feeds count as spaces too).
    for (auto& c : text_)
        if (c == u'\t' || c == u'\n') c = u' ';
    return count_;
}

std::u16string_view CmdLineArgs::Key(std::size_t i) const {
    if (i >= count_) return {};
    return std::u16string_view(text_).substr(entries_[i].key.pos, entries_[i].key.len);
}

std::optional<std::u16string_view> CmdLineArgs::Value(std::size_t i) const {
    // A run such as "x:" has an empty value, which is not the same as an absent one.
    if (i >= count_ || !entries_[i].hasValue) return std::nullopt;
    return std::u16string_view(text_).substr(entries_[i].value.pos, entries_[i].value.len);
}

bool CmdLineArgs::HasFlag(std::u16string_view name, bool ignoreCase) const {
    for (std::size_t i = 0; i < count_; ++i) {
        const auto key = Key(i);
        if (ignoreCase ? EqualsIgnoreAsciiCase(key, name) : key == name) return true;
    }
    return false;
}

// The first matching key decides: for "-ini -ini:x" the result is absent.
std::optional<std::u16string_view> CmdLineArgs::GetValue(std::u16string_view name) const {
    for (std::size_t i = 0; i < count_; ++i)
        if (Key(i) == name) return Value(i);
    return std::nullopt;
}
