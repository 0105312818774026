/*
 * Turns an archive's language list into menu items held as plain data, without calling any window
 * system. LanguageMenuItems reads the headers, completeness values and current index, and relies
 * on LanguageItemLabel for the wording and LanguageColumnBreak for the split.
 */
#include "lang/lang_menu.h"

#include "lang/lang_archive.h"

namespace {

std::u16string Decimal(int n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

constexpr size_t kMinHeaderUnits = 6;

}  // namespace

std::u16string LanguageItemLabel(int index, std::u16string_view header, int percent, bool numbered) {
    std::u16string label = numbered ? Decimal(index) + u" " : std::u16string();
    label += header;
    label += u" / " + Decimal(percent) + u" %";
    return label;
}

int LanguageColumnBreak(int count) { return count > 10 ? count / 2 + 2 : -1; }

std::vector<LanguageMenuItem> LanguageMenuItems(const CLangArchive& archive, bool numbered) {
    std::vector<LanguageMenuItem> items;
    const int current = archive.CurrentIndex();
    for (int i = 0; i < archive.LanguageCount() && i < kMaxMenuLanguages; ++i) {
        const char16_t* header = archive.Header(i);
        if (!header || std::u16string_view(header).size() < kMinHeaderUnits) continue;
        // The command id comes from the archive index i, not from the menu position, so skipped
        // languages leave gaps but an id still leads back to its language.
        items.push_back({LanguageMenuItem::Kind::Language, kCmdLanguageFirst + static_cast<unsigned>(i),
                         LanguageItemLabel(i, header, archive.Completeness(i), numbered), i == current});
    }
    // Taken before the separator and commands are added, so only languages decide the split: 12
    // items give index 8, leaving 8 before the break and 4 after it.
    const int at = LanguageColumnBreak(static_cast<int>(items.size()));
    if (at >= 0) items.insert(items.begin() + at, LanguageMenuItem{LanguageMenuItem::Kind::ColumnBreak});
    items.push_back({LanguageMenuItem::Kind::Separator});
    // The same in every language: a translator may have the interface in any.
    items.push_back({LanguageMenuItem::Kind::Command, kCmdTranslate, u"Translate"});
    items.push_back({LanguageMenuItem::Kind::Command, kCmdLoadTranslation, u"Load from File (Unicode)"});
    return items;
}
