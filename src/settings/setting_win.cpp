/*
 * Keeps integer options in memory and in the INI. The globals hold their defaults until Load runs,
 * and StoreSelection writes only when the value changes.
 */
#include "settings/setting_win.h"

#include <cwchar>

#include "framework/wstr_win.h"
#include "settings/ini_settings_win.h"
#include "settings/setting_keys.h"

CSetting::CSetting(const wchar_t* key, int def) : m_value(def), m_key{} {
    // Keeps at most 63 characters of the key; a null key leaves it empty.
    if (key) wcsncpy(m_key, key, kMaxKey);
    m_key[kMaxKey] = L'\0';
}

void CSetting::Load() { Set(CIniSettings::ReadInt(W(kIniSectionProduct), m_key, Value())); }

bool CSetting::StoreComboSelection(HWND combo) {
    return StoreSelection(static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)));
}

bool CSetting::StoreSelection(int selection) {
    if (selection == Value()) return false;
    Set(selection);
    CIniSettings::WriteInt(W(kIniSectionProduct), m_key, selection);
    return true;
}

namespace Settings {
CSetting by_theme(W(kKeyTheme), kDefaultTheme);
CSetting m_zoom(W(kKeyZoom), kDefaultZoom);
CSetting m_test_lops(W(kKeyRepeatIndex), kDefaultRepeatIndex);
}  // namespace Settings
