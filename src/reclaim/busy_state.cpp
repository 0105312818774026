/*
 * Reads the pause list and looks for its programs among the running ones. Both sides go through
 * FoldName, so a plain string comparison ignores case.
 */
#include "reclaim/busy_state.h"

#include <algorithm>

std::u16string FoldName(std::u16string_view name) {
    std::u16string out(name);
    // Capitals in both ranges lie 0x20 below their small letters. 0xD7 is the multiplication sign,
    // which would otherwise turn into the division sign at 0xF7.
    for (char16_t& c : out)
        if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c = static_cast<char16_t>(c + 0x20);
    return out;
}

std::vector<std::u16string> ParsePauseList(std::u16string_view text) {
    std::vector<std::u16string> list;
    size_t start = 0;
    // A text ending in a separator yields one last empty item, which is dropped; after the final
    // item start is size + 1 and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find_first_of(u";,", start);
        if (end == std::u16string_view::npos) end = text.size();
        std::u16string_view item = text.substr(start, end - start);
        auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'"'; };
        while (!item.empty() && blank(item.front())) item.remove_prefix(1);
        while (!item.empty() && blank(item.back())) item.remove_suffix(1);
        // A path keeps only its file name: the list compares image names.
        if (const size_t slash = item.find_last_of(u"\\/"); slash != std::u16string_view::npos)
            item.remove_prefix(slash + 1);
        if (!item.empty()) {
            std::u16string name = FoldName(item);
            // A dot anywhere counts as an extension, so "my.tool" stays as it is.
            if (name.find(u'.') == std::u16string::npos) name += u".exe";
            if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(std::move(name));
        }
        start = end + 1;
    }
    return list;
}

std::u16string FirstListedProgram(const std::vector<std::u16string>& list,
                                  const std::vector<std::u16string>& running) {
    if (list.empty()) return {};
    // The order of running decides which match is returned, and the name comes back folded. The
    // list must already be folded, as ParsePauseList leaves it.
    for (const std::u16string& r : running) {
        const std::u16string name = FoldName(r);
        if (std::find(list.begin(), list.end(), name) != list.end()) return name;
    }
    return {};
}
