/*
 * Names the INI sections and keys and gives the starting values. The texts are the stored format:
 * changing one makes values already saved under it unreachable, and readers fall back to their
 * defaults.
 */
#pragma once
// INI sections and keys. Each owner reads and writes its own keys; the
// product section holds the CSetting values.
inline constexpr char16_t kIniSectionProgram[] = u"Program";
inline constexpr char16_t kIniSectionProduct[] = u"Mnemora";

// "Program"
inline constexpr char16_t kKeyLanguage[] = u"lng";
// The spelling is what the file holds, so it must stay as it is.
inline constexpr char16_t kKeyTopmost[] = u"Toop";
inline constexpr char16_t kKeyTestIni[] = u"TestIni";
inline constexpr char16_t kKeyAdminInstall[] = u"admin_install";
inline constexpr char16_t kKeyForAllInstall[] = u"for_all_install";
inline constexpr char16_t kKeyPortableInstall[] = u"portable_install";
inline constexpr char16_t kKeyInstallDir[] = u"install_dir";
inline constexpr char16_t kKeyDesktopShortcut[] = u"desktop_shortcut";
inline constexpr char16_t kKeyStartShortcut[] = u"start_shortcut";
inline constexpr char16_t kKeyUninstallShortcut[] = u"uninstall_shortcut";
inline constexpr char16_t kKeyInstallTime[] = u"Install_Time";

// "Mnemora"
inline constexpr char16_t kKeyTheme[] = u"by_theme";
inline constexpr char16_t kKeyZoom[] = u"m_zoom";
inline constexpr char16_t kKeyRepeatIndex[] = u"m_test_lops";

inline constexpr int kDefaultTheme = 0;
inline constexpr int kDefaultZoom = 0;
// CSetting stores combo selections, which count from 0, so 1 would be the second entry.
inline constexpr int kDefaultRepeatIndex = 1;
inline constexpr int kDefaultForAllInstall = -1;
