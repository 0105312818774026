#pragma once
// The web page shown after an uninstallation.
#include <string>

// The maker's site for this user: by language and, for other languages than
// German, by time zone (European or international); without a trailing slash.
std::wstring RegionalSiteAddress();
// German for language 0, otherwise international, followed by "/".
std::wstring SiteAddress();

// Opens the page in the default browser. An elevated process hands it to
// explorer.exe through a .url file in a fresh private folder, so the browser
// does not run with its rights.
void OpenUninstallPage(const std::wstring& address, bool elevated);

// The browser hand-over file; true when written whole.
bool WriteUrlShortcut(const std::wstring& file, const std::wstring& address);
