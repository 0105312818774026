#pragma once
// Addresses of the maker's web pages that the Info menu and the status
// toolbar open. Of each pair of site addresses in the language archive the
// first is the German one (language index 0), the second the international one.
#include <string>
#include <string_view>

#include "engine/text_source.h"

enum class WebPage {
    Faq,          // site, "?seite=faq-", program name
    Donation,     // site, "/?seite=paypal&Program=", program name
    ProgramPage,  // the program's own page
    History,      // program page, "/History"
};

// appInfo answers the archive's language-independent texts (AppInfoText).
std::u16string WebPageAddress(WebPage page, int languageIndex, TextSource appInfo, std::u16string_view programName);

// The program's page alone (mail bodies name it too).
std::u16string ProgramPageAddress(int languageIndex, TextSource appInfo);
