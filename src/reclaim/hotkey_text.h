#pragma once
// The global hotkey as the INI writes it: "Ctrl+Alt+M", case-insensitive.
#include <cstdint>
#include <string>
#include <string_view>

// Modifier bits as RegisterHotKey numbers them.
inline constexpr unsigned kModAlt = 0x1;
inline constexpr unsigned kModCtrl = 0x2;
inline constexpr unsigned kModShift = 0x4;
inline constexpr unsigned kModWin = 0x8;

struct Hotkey {
    unsigned modifiers = 0;
    unsigned vk = 0;  // virtual-key code
    bool operator==(const Hotkey&) const = default;
};

inline constexpr Hotkey kDefaultHotkey{kModCtrl | kModShift, 0x7A};  // Ctrl+Shift+F11

enum class HotkeyError {
    None,
    Empty,
    UnknownName,        // a part that is neither a modifier nor a key
    DuplicateModifier,  // "Ctrl+Control+M"
    MissingKey,         // only modifiers, or an empty part ("Ctrl++M")
    TwoKeys,            // "Ctrl+A+B"
    NoModifier,         // a plain key would take it from every program
};

struct HotkeyParse {
    Hotkey key;  // valid only with error None
    HotkeyError error = HotkeyError::None;
};

HotkeyParse ParseHotkey(std::u16string_view text);

// The canonical text: modifiers in the order Ctrl, Alt, Shift, Win, then the key.
std::u16string HotkeyText(const Hotkey& key);
