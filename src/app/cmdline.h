#pragma once
// Tokenised command line: "key" or "key<sep>value" runs separated by spaces,
// double quotes group a run (and are dropped). Keys and values are views into
// one working copy owned by the object.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class CmdLineArgs {
public:
    static constexpr std::size_t kMaxEntries = 256;

    // Fills the entries from `line`; returns their count. Replaces any earlier content.
    std::size_t Tokenize(std::u16string_view line, char16_t separator);

    std::size_t Count() const { return count_; }
    std::u16string_view Key(std::size_t i) const;
    // Absent when the run had no separator.
    std::optional<std::u16string_view> Value(std::size_t i) const;

    // True when some entry's key equals `name`; ignoreCase folds ASCII letters only.
    bool HasFlag(std::u16string_view name, bool ignoreCase) const;
    // Value of the first entry whose key equals `name` exactly; absent when no key
    // matches or that entry has no value.
    std::optional<std::u16string_view> GetValue(std::u16string_view name) const;

private:
    struct Span {
        std::size_t pos = 0;
        std::size_t len = 0;
    };
    struct Entry {
        Span key;
        bool hasValue = false;
        Span value;
    };
    std::u16string text_;  // working copy, quotes removed
    Entry entries_[kMaxEntries];
    std::size_t count_ = 0;
};

// Case-insensitive equality over ASCII letters; other code units must match exactly.
bool EqualsIgnoreAsciiCase(std::u16string_view a, std::u16string_view b);
// ASCII letters lowered; every other code unit kept.
std::u16string LowerAscii(std::u16string_view s);
