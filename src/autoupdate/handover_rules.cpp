/*
 * Decides by text alone, without touching the disk, whether a path may be replaced, what its
 * backup is called and what the user is asked. RunUpdateHandover applies the path check first and
 * then feeds the backup path into the question.
 */
#include "autoupdate/handover_rules.h"

namespace {

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

}  // namespace

bool IsHandoverTargetPath(std::u16string_view p) {
    const bool drive = p.size() >= 3 && ((p[0] >= u'a' && p[0] <= u'z') || (p[0] >= u'A' && p[0] <= u'Z')) &&
                       p[1] == u':' && p[2] == u'\\';
    // The third character rules out the "\\?\" and "\\.\" prefixes, which name devices or skip
    // path parsing.
    const bool unc = p.size() >= 5 && p[0] == u'\\' && p[1] == u'\\' && p[2] != u'\\' && p[2] != u'?' &&
                     p[2] != u'.';
    if (!drive && !unc) return false;
    for (char16_t c : p) {
        if (c < 0x20 || c == 0x7F) return false;
        switch (c) {
        // "%" too: the restart through Explorer would expand %NAME% in the path.
        case u'"': case u'*': case u'?': case u'<': case u'>': case u'|': case u'/': case u'%': return false;
        default: break;
        }
    }
    // The search starts at index 2 to pass over the drive's own colon.
    if (p.find(u':', 2) != std::u16string_view::npos) return false;  // no alternate streams
    const size_t slash = p.rfind(u'\\');
    const std::u16string_view name = p.substr(slash + 1);
    // A bare ".exe" has no name before the extension and is refused.
    if (name.size() <= 4) return false;
    const std::u16string_view ext = name.substr(name.size() - 4);
    return ext[0] == u'.' && Lower(ext[1]) == u'e' && Lower(ext[2]) == u'x' && Lower(ext[3]) == u'e';
}

std::u16string HandoverBackupPath(std::u16string_view path, std::u16string_view oldVersion) {
    const size_t slash = path.find_last_of(u"\\/");
    const size_t nameStart = slash == std::u16string_view::npos ? 0 : slash + 1;
    const size_t dot = path.rfind(u'.');
    // A dot in a folder name does not count: "C:\v1.0\app" is kept whole, while "C:\v1.0\app.exe"
    // with version 1.06 gives "C:\v1.0\app_1.06.exe".
    const std::u16string_view stem = dot != std::u16string_view::npos && dot >= nameStart ? path.substr(0, dot) : path;
    return std::u16string(stem) + u"_" + std::u16string(oldVersion) + u".exe";
}

HandoverQuestion BuildHandoverQuestion(std::u16string_view oldVersion, std::u16string_view newVersion,
                                       std::u16string_view path, std::u16string_view backup) {
    HandoverQuestion q;
    q.caption = std::u16string(oldVersion) + u" > " + std::u16string(newVersion);
    q.text = u"Autoupdate: " + q.caption + u"?\n\n" + std::u16string(path) + u"\nBackup:\n" + std::u16string(backup);
    return q;
}
