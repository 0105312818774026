/*
 * Splits the response once into a sorted map, so later lookups by name need no rescan; the views
 * Get returns point into that map and must not be used after the next Parse.
 */
#include "autoupdate/response_fields.h"

void CResponseFields::Parse(std::u16string_view text) {
    fields_.clear();
    size_t start = 0;
    for (;;) {
        const size_t lf = text.find(u'\n', start);
        if (lf == std::u16string_view::npos) break;
        std::u16string_view line = text.substr(start, lf - start);
        start = lf + 1;
        if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
        const size_t eq = line.find(u'=');
        if (eq == std::u16string_view::npos) continue;
        // emplace leaves an existing entry alone, so a later duplicate cannot replace the first.
        fields_.emplace(std::u16string(line.substr(0, eq)), std::u16string(line.substr(eq + 1)));
    }
}

std::optional<std::u16string_view> CResponseFields::Get(std::u16string_view name) const {
    const auto it = fields_.find(name);
    if (it == fields_.end()) return std::nullopt;
    return std::u16string_view(it->second);
}
