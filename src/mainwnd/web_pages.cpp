/*
 * Puts web addresses together from a base text, looked up by number through the caller's text
 * source, and a fixed suffix. Language index 0 takes the German text of a pair, any other index
 * the international one.
 */
#include "mainwnd/web_pages.h"

namespace {

constexpr int kSiteGerman = 20;
constexpr int kSiteInternational = 21;
constexpr int kProgramPageGerman = 23;
constexpr int kProgramPageInternational = 24;

// A null source and an id without text both give an empty string, so the callers append without
// checking and an address can then consist of its suffix alone.
std::u16string Info(TextSource appInfo, int id) {
    const char16_t* s = appInfo ? appInfo(id) : nullptr;
    return s ? std::u16string(s) : std::u16string();
}

std::u16string SiteAddress(int languageIndex, TextSource appInfo) {
    return Info(appInfo, languageIndex == 0 ? kSiteGerman : kSiteInternational);
}

}  // namespace

std::u16string ProgramPageAddress(int languageIndex, TextSource appInfo) {
    return Info(appInfo, languageIndex == 0 ? kProgramPageGerman : kProgramPageInternational);
}

std::u16string WebPageAddress(WebPage page, int languageIndex, TextSource appInfo, std::u16string_view programName) {
    switch (page) {
    // No slash before the query here, one in the donation address: the site answers both forms.
    case WebPage::Faq: return SiteAddress(languageIndex, appInfo) + u"?seite=faq-" + std::u16string(programName);
    case WebPage::Donation:
        return SiteAddress(languageIndex, appInfo) + u"/?seite=paypal&Program=" + std::u16string(programName);
    case WebPage::ProgramPage: return ProgramPageAddress(languageIndex, appInfo);
    case WebPage::History: return ProgramPageAddress(languageIndex, appInfo) + u"/History";
    }
    return {};
}
