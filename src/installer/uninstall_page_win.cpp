/*
 * Chooses a site address by language and time zone and opens a page in the browser. With ordinary
 * rights the address itself is launched; an elevated process writes it to a shortcut file and
 * passes that to explorer.exe. The choice of site is left to the rules in uninstall_rules, and
 * this code supplies the system's answers and the texts.
 */
#include "installer/uninstall_page_win.h"

#include <windows.h>

#include "framework/launcher_win.h"
#include "framework/wstr_win.h"
#include "installer/install_env_win.h"
#include "installer/install_files_win.h"
#include "installer/script_runner_win.h"
#include "installer/uninstall_rules.h"
#include "lang/lang_archive.h"

namespace {

// German and international sites are texts 20 and 21, the European one 29.
std::wstring SiteOf(SiteVariant v) {
    switch (v) {
    case SiteVariant::German: return Ws(AppInfoText(20));
    case SiteVariant::European: return Ws(AppInfoText(29));
    case SiteVariant::International: break;
    }
    return Ws(AppInfoText(21));
}

std::wstring WindowsFolder() {
    wchar_t buf[MAX_PATH] = {};
    const UINT n = GetWindowsDirectoryW(buf, MAX_PATH);
    // 0 means failure, and MAX_PATH or more means the buffer was too small and holds no path; both
    // become an empty string.
    return n > 0 && n < MAX_PATH ? std::wstring(buf, n) : std::wstring();
}

}  // namespace

std::wstring RegionalSiteAddress() {
    long bias = 0;
    const TimeZoneAnswer answer = InstallEnv().TimeZone(&bias);
    return SiteOf(RegionalSiteVariant(LangIndex(), answer, bias));
}

std::wstring SiteAddress() { return SiteOf(PlainSiteVariant(LangIndex())) + L"/"; }

bool WriteUrlShortcut(const std::wstring& file, const std::wstring& address) {
    return WriteWholeFile(file, UrlShortcutBytes(Us(address)));
}

void OpenUninstallPage(const std::wstring& address, bool elevated) {
    LaunchRecord r;
    r.verb = L"open";
    r.show = SW_SHOWMAXIMIZED;
    if (!elevated) {
        r.file = address;
        Launcher().Start(r);
        return;
    }
    const std::wstring folder = CreatePrivateFolder(InstallEnv().TempFolder());
    const std::wstring windows = WindowsFolder();
    // There is no fallback to a direct launch: when a folder or the file is lacking, the page
    // stays closed rather than opening with elevated rights.
    if (folder.empty() || windows.empty()) return;
    const std::wstring file = JoinFolder(folder, L"tallowmere_tmp_link.url");
    if (!WriteUrlShortcut(file, address)) return;
    r.file = JoinFolder(windows, L"explorer.exe");
    // The quotes keep a path with spaces together as one argument.
    r.parameters = L"\"" + file + L"\"";
    Launcher().Start(r);
}
