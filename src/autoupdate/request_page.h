#pragma once
// The request page that posts the update form to the maker's site. It is
// pure ASCII: values are escaped for HTML and every character outside ASCII
// is written as a numeric character reference.
#include <optional>
#include <string>
#include <string_view>

struct RequestPageData {
    std::u16string siteAddress;  // the secure site address, no trailing slash
    std::u16string version;
    std::u16string token;  // decimal
    std::u16string langName;
    std::optional<std::u16string> exeHash;  // left out when the exe could not be read
};

// The form address: site address + "/?seite=Microsoft/Mnemora/Autoupdate".
std::u16string RequestFormAddress(std::u16string_view siteAddress);
// & < > " ' as entities, other ASCII as is, the rest as "&#N;" (surrogate pairs joined).
std::string HtmlEscapeAscii(std::u16string_view text);
std::string BuildRequestPage(const RequestPageData& data);
// Temporary folder + this name.
inline constexpr char16_t kRequestPageName[] = u"Mnemora_Autoupdate_.html";
