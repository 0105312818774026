/*
 * Decides for each key event whether the command bar consumes it and what the bar should do next.
 * Outside the mode it watches for F10 or for Alt pressed and released with nothing in between;
 * inside the mode the events go to a second handler that moves, opens or leaves. Two flags outlast
 * the mode, so that the release belonging to a consumed Alt or F10 press is consumed as well.
 */
#include "framework/bar_keyboard.h"

#include "framework/menu_rules.h"

namespace {

bool IsMnemonicKey(unsigned vk) { return (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'); }

bool IsModifier(unsigned vk) {
    // Shift, Control and their left/right forms; the Windows keys.
    return vk == kBarVkShift || vk == kBarVkControl || (vk >= 0xA0 && vk <= 0xA3) || vk == 0x5B || vk == 0x5C;
}

}  // namespace

// The two flags for pending releases are kept on purpose of the pairing: a press already consumed
// still needs its release consumed.
void BarKeyboard::Reset() {
    altAlone_ = false;
    active_ = false;
}

BarKeyResult BarKeyboard::Enter(int itemCount) {
    altAlone_ = false;
    // With no buttons the mode is not entered and the event is left to the window.
    if (itemCount <= 0) return {};
    active_ = true;
    hot_ = 0;
    return {true, BarKeyCommand::Highlight, hot_};
}

BarKeyResult BarKeyboard::OnKey(const BarKeyEvent& key, int itemCount) {
    if (active_) return OnKeyInMode(key, itemCount);
    const bool plainF10 = key.vk == kBarVkF10 && !key.shift && !key.control;
    if (key.release) {
        if (key.vk == kBarVkAlt && eatAltUp_) {
            eatAltUp_ = false;
            return {true};
        }
        if (plainF10 && eatF10Up_) {
            eatF10Up_ = false;
            return {true};
        }
        if (key.vk == kBarVkAlt && altAlone_) return Enter(itemCount);
        // The release of another key between Alt down and Alt up also spoils the lone Alt.
        if (key.vk != kBarVkAlt) altAlone_ = false;
        return {};
    }
    if (key.vk == kBarVkAlt) {
        // A program's Alt (bringing a window forward) is not the user asking for the menu.
        if (!key.repeat) altAlone_ = !key.synthetic && !key.shift && !key.control;
        return {};
    }
    altAlone_ = false;
    if (plainF10) {
        // A held F10 whose press has left the mode must not enter it again.
        if (key.repeat) return {true};
        eatF10Up_ = true;
        return Enter(itemCount);
    }
    return {};
}

BarKeyResult BarKeyboard::OnKeyInMode(const BarKeyEvent& key, int itemCount) {
    // The bar may have lost its buttons while the mode was on.
    if (itemCount <= 0) {
        Reset();
        return {false, BarKeyCommand::Leave};
    }
    if (key.release) {
        if (key.vk == kBarVkAlt) {
            eatAltUp_ = false;
            return {true};
        }
        if (key.vk == kBarVkF10) {
            eatF10Up_ = false;
            return {true};
        }
        return {};
    }
    switch (key.vk) {
    case kBarVkLeft:
    case kBarVkRight:
        // Left on the first button asks for index -1, and Right on the last for itemCount; the
        // wrap keeps the highlight on the bar.
        hot_ = WrapBarIndex(hot_ + (key.vk == kBarVkRight ? 1 : -1), itemCount);
        return {true, BarKeyCommand::Highlight, hot_};
    case kBarVkDown:
    case kBarVkUp:
    case kBarVkReturn:
        active_ = false;
        // Wrapped once more, because the bar may have fewer buttons now than when the highlight
        // was set.
        return {true, BarKeyCommand::Open, WrapBarIndex(hot_, itemCount)};
    case kBarVkAlt:
        // Alt again leaves; its release must not start the system's menu.
        active_ = false;
        eatAltUp_ = true;
        return {true, BarKeyCommand::Leave};
    case kBarVkF10:
        active_ = false;
        eatF10Up_ = true;
        return {true, BarKeyCommand::Leave};
    case kBarVkEscape:
        active_ = false;
        return {true, BarKeyCommand::Leave};
    default: break;
    }
    // A modifier alone passes through and keeps the mode.
    if (IsModifier(key.vk)) return {};
    // Here index carries the key code, not a button number, and the mode stays on.
    if (IsMnemonicKey(key.vk)) return {true, BarKeyCommand::Mnemonic, static_cast<int>(key.vk)};
    // Any other key ends the mode, as a menu bar's does.
    active_ = false;
    return {true, BarKeyCommand::Leave};
}
