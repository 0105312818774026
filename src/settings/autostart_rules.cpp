/*
 * Compares the raw bytes of a stored autostart value with the wanted data; a value without a
 * terminating zero unit is rewritten even when its text matches.
 */
#include "settings/autostart_rules.h"

bool StoredValueText(std::span<const uint8_t> bytes, std::u16string* text) {
    std::u16string out;
    // Bytes 41 00 00 00 give "A" and true; 41 00 alone gives "A" and false.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0) {
            *text = std::move(out);
            return true;
        }
        out += unit;
    }
    *text = std::move(out);
    return false;
}

RunValueRefresh DecideRunValueRefresh(bool exists, std::span<const uint8_t> bytes, std::u16string_view data,
                                      bool mayRepoint) {
    if (!exists) return RunValueRefresh::Absent;
    if (!mayRepoint) return RunValueRefresh::Keep;
    std::u16string text;
    const bool terminated = StoredValueText(bytes, &text);
    return terminated && text == data ? RunValueRefresh::Keep : RunValueRefresh::Rewrite;
}
