#pragma once
// The command bar's own keyboard mode, as a menu bar has it: Alt pressed and
// released alone (or F10) highlights the first button; Left and Right move
// the highlight, Down, Up or Enter open its popup, a letter opens the popup
// (or runs the right-hand button) with that mnemonic, Esc, Alt or F10 leave.
// Key codes are the system's virtual keys.
#include <cstdint>

inline constexpr unsigned kBarVkReturn = 0x0D;
inline constexpr unsigned kBarVkShift = 0x10;
inline constexpr unsigned kBarVkControl = 0x11;
inline constexpr unsigned kBarVkAlt = 0x12;
inline constexpr unsigned kBarVkEscape = 0x1B;
inline constexpr unsigned kBarVkLeft = 0x25;
inline constexpr unsigned kBarVkUp = 0x26;
inline constexpr unsigned kBarVkRight = 0x27;
inline constexpr unsigned kBarVkDown = 0x28;
inline constexpr unsigned kBarVkF10 = 0x79;

struct BarKeyEvent {
    unsigned vk = 0;
    bool release = false;
    bool repeat = false;     // the key was already down (auto-repeat)
    bool synthetic = false;  // no scan code: made up by a program, not typed
    bool shift = false;
    bool control = false;
};

enum class BarKeyCommand {
    None,
    Highlight,  // show `index` as the highlighted button
    Open,       // leave the mode and open the popup of `index`, first item selected
    Mnemonic,   // look up the character `vk` among the buttons (the mode stays until one matches)
    Leave,      // remove the highlight
};

struct BarKeyResult {
    bool consume = false;  // the window never sees this key event
    BarKeyCommand command = BarKeyCommand::None;
    int index = -1;
};

class BarKeyboard {
public:
    // A key event of the window's thread while the bar's window is active
    // and no popup is open; itemCount: buttons on the bar.
    BarKeyResult OnKey(const BarKeyEvent& key, int itemCount);
    // Out of the mode (a popup opened, a click, the window lost activation);
    // a pending Alt press no longer counts.
    void Reset();
    // Enters the mode at the first button (the system asked for the keyboard menu).
    BarKeyResult Enter(int itemCount);
    bool Active() const { return active_; }
    int Highlighted() const { return active_ ? hot_ : -1; }

private:
    BarKeyResult OnKeyInMode(const BarKeyEvent& key, int itemCount);

    bool altAlone_ = false;    // Alt is down and no other key came since
    bool eatAltUp_ = false;    // the Alt press that left the mode: its release is ours too
    bool eatF10Up_ = false;
    bool active_ = false;
    int hot_ = 0;
};
