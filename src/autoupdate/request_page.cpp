/*
 * Builds the HTML page that posts the update request as soon as a browser opens it.
 * BuildRequestPage puts each value into a hidden field through HtmlEscapeAscii, so the result is
 * plain ASCII and reads the same under any ASCII-based page encoding.
 */
#include "autoupdate/request_page.h"

#include <cstdint>

#include "autoupdate/update_rules.h"

namespace {

void AppendReference(std::string& out, uint32_t codePoint) {
    out += "&#" + std::to_string(codePoint) + ";";
}

// Only the value is escaped; name goes in as it is and must be fixed text without quotes.
void Hidden(std::string& page, const char* name, std::u16string_view value) {
    page += "<input type=hidden name='";
    page += name;
    page += "' value=\"";
    page += HtmlEscapeAscii(value);
    page += "\">\n";
}

}  // namespace

std::u16string RequestFormAddress(std::u16string_view siteAddress) {
    return std::u16string(siteAddress) + u"/?seite=Microsoft/" + kProduct + u"/Autoupdate";
}

std::string HtmlEscapeAscii(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        switch (c) {
        case u'&': out += "&amp;"; continue;
        case u'<': out += "&lt;"; continue;
        case u'>': out += "&gt;"; continue;
        case u'"': out += "&quot;"; continue;
        // Needed because the form address stands between single quotes, while the field values use
        // double ones.
        case u'\'': out += "&#39;"; continue;
        default: break;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                   text[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200
            // = 0x1F600, written as "&#128512;". The extra step of i then skips the second half.
            AppendReference(out, 0x10000u + ((uint32_t(c) - 0xD800u) << 10) + (uint32_t(text[i + 1]) - 0xDC00u));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            AppendReference(out, 0xFFFD);  // a lone surrogate is no character
        } else {
            AppendReference(out, c);
        }
    }
    return out;
}

std::string BuildRequestPage(const RequestPageData& d) {
    std::string page = "<table align=center><tr><td>\n<br><form id=xxx action='";
    page += HtmlEscapeAscii(RequestFormAddress(d.siteAddress));
    page += "' method=post><br>\n";
    Hidden(page, "Version", d.version);
    Hidden(page, "Unicode", u"1");
    Hidden(page, "Portable", u"0");
    Hidden(page, "X64", u"0");
    Hidden(page, "time", d.token);
    Hidden(page, "Passiv_Autoupdate", u"YES");
    Hidden(page, "LangName", d.langName);
    // Without a hash the field is left out altogether rather than sent empty.
    if (d.exeHash) Hidden(page, "Ihre_SHA", *d.exeHash);
    page += "<input type=submit name='xxxx' value=\"&#9658;&#9658; Start Autoupdate &#9668;&#9668;\""
            " style='font-size:20px; font-weight:bold;'><br>\n";
    page += "</form></td></tr></table>\n<script>\n";
    // The script has to stand after the form, which must exist when it is looked up. Where scripts
    // are off, the button still sends the request.
    page += "el_f=document.getElementById(\"xxx\"); el_f.submit();\n</script>\n";
    return page;
}
