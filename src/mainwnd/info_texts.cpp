/*
 * Joins numbered texts into the Info box text and fills mail placeholders through ReplaceEvery,
 * which MailBody chains so that each pass works on the output of the one before.
 */
#include "mainwnd/info_texts.h"

namespace {

// A missing source and a missing text both give an empty string, so AboutText keeps its line
// breaks either way.
std::u16string Text(TextSource text, int id) {
    const char16_t* s = text ? text(id) : nullptr;
    return s ? std::u16string(s) : std::u16string();
}

}  // namespace

std::u16string ReplaceEvery(std::u16string_view text, std::u16string_view what, std::u16string_view with) {
    // An empty pattern would match at every pos without moving it, and the loop would never end.
    if (what.empty()) return std::u16string(text);
    std::u16string out;
    out.reserve(text.size());
    for (size_t pos = 0;;) {
        const size_t hit = text.find(what, pos);
        if (hit == std::u16string_view::npos) {
            out += text.substr(pos);
            return out;
        }
        out += text.substr(pos, hit - pos);
        out += with;
        pos = hit + what.size();
    }
}

std::u16string AboutText(TextSource text) {
    constexpr std::u16string_view kBreak = u"\r\n";
    std::u16string out = Text(text, 91);
    out += kBreak;
    out += kBreak;
    out += Text(text, 92);
    for (int i = 0; i < 3; ++i) out += kBreak;
    for (int id : {97, 98, 99, 100}) {
        out += Text(text, id);
        out += kBreak;
    }
    return out;
}

std::u16string MailSubject(std::u16string_view subject, std::u16string_view programName) {
    return ReplaceEvery(subject, u"#AP#", programName);
}

std::u16string MailBody(std::u16string_view body, std::u16string_view programName, std::u16string_view programPage) {
    std::u16string out = ReplaceEvery(body, u"#AP#", programName);
    // The escapes are resolved before the page address goes in, so a backslash sequence in the
    // address stays as it is.
    out = ReplaceEvery(out, u"\\r", u"\r");
    out = ReplaceEvery(out, u"\\n", u"\n");
    out = ReplaceEvery(out, u"#IN#", programPage);
    return ReplaceEvery(out, u"#DL#", programPage);
}
