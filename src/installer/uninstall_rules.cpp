/*
 * Pure functions of their arguments, without state or system calls, that choose the site variant
 * and build the page address, the shortcut bytes and the copy's name.
 */
#include "installer/uninstall_rules.h"

#include "settings/run_value.h"

SiteVariant RegionalSiteVariant(int languageIndex, TimeZoneAnswer answer, long biasMinutes) {
    if (languageIndex == 0) return SiteVariant::German;
    // An unknown or failed answer is international whatever the bias. With a known answer, -60
    // minutes gives European and 300 gives international.
    const bool known = answer == TimeZoneAnswer::Standard || answer == TimeZoneAnswer::Daylight;
    if (known && biasMinutes >= -240 && biasMinutes <= 240) return SiteVariant::European;
    return SiteVariant::International;
}

SiteVariant PlainSiteVariant(int languageIndex) {
    return languageIndex == 0 ? SiteVariant::German : SiteVariant::International;
}

std::u16string UninstallPageAddress(std::u16string_view site, std::u16string_view product) {
    std::u16string a(site);
    a += u"?seite=Microsoft/";
    a += product;
    a += u"/Uninstall";
    return a;
}

std::string UrlShortcutBytes(std::u16string_view address) {
    std::u16string text = u"[InternetShortcut]\r\nURL=";
    text += address;
    text += u"\r\n\r\n";
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        // Low byte first, to match the FF FE mark: "A" (0041) becomes 41 00.
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

std::u16string UninstallCopyName(std::u16string_view product, bool elevated) {
    std::u16string n(product);
    n += elevated ? u"_Uninstall.exe" : u"_away_with_it.exe";
    return n;
}
