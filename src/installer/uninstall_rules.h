#pragma once
// Uninstaller decisions that need no system call: which variant of the web
// site a user is sent to, the bytes of the browser hand-over file, the name
// of the uninstaller copy and what an uninstallation may delete.
#include <string>
#include <string_view>
#include <vector>

enum class SiteVariant { German, European, International };

// What the system said about the time zone.
enum class TimeZoneAnswer { Standard, Daylight, Unknown, Failed };

// German for language 0; European for a zone with daylight-saving time whose
// bias lies within -240..240 minutes; international otherwise.
SiteVariant RegionalSiteVariant(int languageIndex, TimeZoneAnswer answer, long biasMinutes);
// German for language 0, international otherwise.
SiteVariant PlainSiteVariant(int languageIndex);

// "?seite=Microsoft/<product>/Uninstall" appended to a site address.
std::u16string UninstallPageAddress(std::u16string_view site, std::u16string_view product);

// The ".url" file: FF FE, then "[InternetShortcut]\r\nURL=<address>\r\n\r\n" in UTF-16LE.
std::string UrlShortcutBytes(std::u16string_view address);

// The uninstaller copy's file name: "<product>_Uninstall.exe" when the
// installation or this process is elevated, else "<product>_away_with_it.exe".
std::u16string UninstallCopyName(std::u16string_view product, bool elevated);
