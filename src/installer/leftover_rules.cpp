/*
 * Decides by names, age and contents alone whether a temporary folder may be deleted.
 * IsRemovableLeftover combines the two name tests and refuses as soon as one condition fails, so a
 * single unknown entry keeps the whole folder.
 */
#include "installer/leftover_rules.h"

#include <string>

namespace {

// Folds ASCII letters only, so the result does not depend on the user's locale.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool SameText(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool IsScriptNameCharacter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
           c == u'-' || c == u'_';
}

}  // namespace

bool IsPrivateFolderName(std::u16string_view name) {
    // The prefix has 8 characters, so a valid name has exactly 32. Unlike the file names, it is
    // compared with letter case.
    constexpr std::u16string_view prefix = u"Mnemora-";
    if (name.size() != prefix.size() + 24 || name.substr(0, prefix.size()) != prefix) return false;
    for (char16_t c : name.substr(prefix.size()))
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
    return true;
}

bool IsOwnLeftoverFile(std::u16string_view name, std::u16string_view product) {
    if (product.empty()) return false;
    for (std::u16string_view suffix : {u"_away_with_it.exe", u"_Uninstall.exe", u"_Autoupdate.exe"}) {
        std::u16string own(product);
        own += suffix;
        if (SameText(name, own)) return true;
    }
    if (SameText(name, u"tallowmere_tmp_link.url")) return true;
    constexpr std::u16string_view script = u"_selfdestruct.bat";
    // At least one character must precede the suffix, so "_selfdestruct.bat" alone does not count.
    if (name.size() <= script.size() || !SameText(name.substr(name.size() - script.size()), script)) return false;
    for (char16_t c : name.substr(0, name.size() - script.size()))
        if (!IsScriptNameCharacter(c)) return false;
    return true;
}

bool IsRemovableLeftover(std::u16string_view folderName, bool folderIsLink, int64_t ageSeconds,
                         const std::vector<LeftoverEntry>& entries, std::u16string_view product, bool recorded) {
    if (folderIsLink || !IsPrivateFolderName(folderName)) return false;
    // A record replaces only the age test. Without one, a folder exactly 86400 seconds old is
    // still kept.
    if (!recorded && ageSeconds <= kLeftoverAgeSeconds) return false;
    // An empty folder passes, since no entry speaks against it.
    for (const LeftoverEntry& e : entries)
        if (!e.plainFile || !IsOwnLeftoverFile(e.name, product)) return false;
    return true;
}
