/*
 * Turns hotkey text into modifier bits and a virtual-key code, and back. ParseHotkey cuts the text
 * at each plus sign, tries a part as a modifier first and through KeyCode second, and stops at the
 * first error. HotkeyText goes the other way with the same key table, so its text for a key the
 * parser accepted parses back to the same value.
 */
#include "reclaim/hotkey_text.h"

#include <array>
#include <optional>

namespace {

struct Named {
    std::u16string_view name;
    unsigned vk;
};

// Named keys beyond letters, digits and F1..F24; the first of a code is its canonical name.
constexpr std::array<Named, 22> kNamedKeys = {{
    {u"Space", 0x20},    {u"PageUp", 0x21},   {u"PgUp", 0x21},    {u"PageDown", 0x22}, {u"PgDn", 0x22},
    {u"End", 0x23},      {u"Home", 0x24},     {u"Left", 0x25},    {u"Up", 0x26},       {u"Right", 0x27},
    {u"Down", 0x28},     {u"Insert", 0x2D},   {u"Ins", 0x2D},     {u"Delete", 0x2E},   {u"Del", 0x2E},
    {u"Pause", 0x13},    {u"Tab", 0x09},      {u"Backspace", 0x08}, {u"Enter", 0x0D},  {u"Return", 0x0D},
    {u"Escape", 0x1B},   {u"Esc", 0x1B},
}};

constexpr std::array<Named, 6> kModifiers = {{
    {u"Ctrl", kModCtrl}, {u"Control", kModCtrl}, {u"Alt", kModAlt},
    {u"Shift", kModShift}, {u"Win", kModWin}, {u"Windows", kModWin},
}};

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 0x20) : c; }

bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

std::u16string_view Trim(std::u16string_view s) {
    while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.remove_suffix(1);
    return s;
}

std::optional<unsigned> KeyCode(std::u16string_view part) {
    if (part.size() == 1) {
        const char16_t c = Lower(part[0]);
        // Letters and digits have their upper-case ASCII code as virtual-key code: "m" gives 0x4D.
        if (c >= u'a' && c <= u'z') return static_cast<unsigned>(c - u'a' + 'A');
        if (c >= u'0' && c <= u'9') return static_cast<unsigned>(c);
    }
    // No name in kNamedKeys has two or three characters and starts with F, so a part of this shape
    // is a function key or an error.
    if (part.size() >= 2 && part.size() <= 3 && Lower(part[0]) == u'f') {
        unsigned n = 0;
        for (char16_t c : part.substr(1)) {
            if (c < u'0' || c > u'9') return std::nullopt;
            n = n * 10 + (c - u'0');
        }
        // F11 gives 0x70 + 10 = 0x7A. The test for a leading zero refuses "F01".
        if (n >= 1 && n <= 24 && part[1] != u'0') return 0x70 + n - 1;
        return std::nullopt;
    }
    for (const Named& k : kNamedKeys)
        if (SameName(part, k.name)) return k.vk;
    return std::nullopt;
}

}  // namespace

HotkeyParse ParseHotkey(std::u16string_view text) {
    HotkeyParse out;
    text = Trim(text);
    if (text.empty()) return {{}, HotkeyError::Empty};
    unsigned mods = 0;
    std::optional<unsigned> key;
    size_t start = 0;
    while (true) {
        const size_t plus = text.find(u'+', start);
        const std::u16string_view part = Trim(text.substr(start, plus == std::u16string_view::npos ? text.npos : plus - start));
        // A plus at the end lands here too: for "Ctrl+" the last search starts at the end of the
        // text and yields an empty part.
        if (part.empty()) return {{}, HotkeyError::MissingKey};
        bool isModifier = false;
        for (const Named& m : kModifiers) {
            if (!SameName(part, m.name)) continue;
            // Compared by bit, not by name, so Ctrl and Control clash. This comes before the order
            // check: "Ctrl+M+Ctrl" is a duplicate, "Ctrl+M+Alt" an unknown name.
            if (mods & m.vk) return {{}, HotkeyError::DuplicateModifier};
            if (key) return {{}, HotkeyError::UnknownName};  // a modifier after the key
            mods |= m.vk;
            isModifier = true;
            break;
        }
        if (!isModifier) {
            const std::optional<unsigned> code = KeyCode(part);
            if (!code) return {{}, HotkeyError::UnknownName};
            if (key) return {{}, HotkeyError::TwoKeys};
            key = code;
        }
        if (plus == std::u16string_view::npos) break;
        start = plus + 1;
    }
    if (!key) return {{}, HotkeyError::MissingKey};
    if (mods == 0) return {{}, HotkeyError::NoModifier};
    out.key = {mods, *key};
    return out;
}

std::u16string HotkeyText(const Hotkey& key) {
    std::u16string out;
    if (key.modifiers & kModCtrl) out += u"Ctrl+";
    if (key.modifiers & kModAlt) out += u"Alt+";
    if (key.modifiers & kModShift) out += u"Shift+";
    if (key.modifiers & kModWin) out += u"Win+";
    const unsigned vk = key.vk;
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
        out += static_cast<char16_t>(vk);
    } else if (vk >= 0x70 && vk < 0x70 + 24) {
        const unsigned n = vk - 0x70 + 1;
        out += u'F';
        if (n >= 10) out += static_cast<char16_t>(u'0' + n / 10);
        out += static_cast<char16_t>(u'0' + n % 10);
    } else {
        // The first match wins, so 0x21 is written as PageUp, not PgUp.
        for (const Named& k : kNamedKeys)
            if (k.vk == vk) {
                out += k.name;
                return out;
            }
        // ParseHotkey refuses this text, so an unlisted code does not survive a round trip.
        out += u"?";
    }
    return out;
}
