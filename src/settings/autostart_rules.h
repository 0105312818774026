#pragma once
// What start-up does with the Run value it finds: keep it, rewrite it for the
// running executable, or report that there is none. Portable.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The value's bytes read as UTF-16 text: the units before the first zero
// unit. False when the bytes hold no terminating zero unit (an odd trailing
// byte is no unit), which no well-formed string value lacks.
bool StoredValueText(std::span<const uint8_t> bytes, std::u16string* text);

enum class RunValueRefresh {
    Absent,   // no value: autostart is off
    Keep,     // the value already starts this executable as it should
    Rewrite,  // present, but must be written again with the current data
};

// exists: the value is there (of any type and any length). data: the data
// the running executable registers. mayRepoint is false for a copy running
// from a temporary folder (a mailed copy, the uninstaller's copy), which must
// not take the autostart over from the installed program.
RunValueRefresh DecideRunValueRefresh(bool exists, std::span<const uint8_t> bytes, std::u16string_view data,
                                      bool mayRepoint);
