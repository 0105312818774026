#pragma once
// The "Language" popup as data: one item per named language with its
// completeness, the current one marked, a second column for long lists, and
// the two translator commands. The shell turns the items into a real menu.
#include <string>
#include <string_view>
#include <vector>

class CLangArchive;

inline constexpr unsigned kCmdLanguageFirst = 33000;  // + language index (0..99)
inline constexpr unsigned kCmdTranslate = 33100;
inline constexpr unsigned kCmdLoadTranslation = 33101;
inline constexpr unsigned kCmdLanguageLast = 33200;   // 33102..33200 do nothing
inline constexpr int kMaxMenuLanguages = 100;
inline constexpr int kTextLanguageMenu = 77;

struct LanguageMenuItem {
    enum class Kind { Language, ColumnBreak, Separator, Command };
    Kind kind = Kind::Language;
    unsigned id = 0;
    std::u16string text;
    bool current = false;  // checked and the popup's default item

    bool operator==(const LanguageMenuItem&) const = default;
};

// "header / percent %", or with numbered "index header / percent %".
std::u16string LanguageItemLabel(int index, std::u16string_view header, int percent, bool numbered);

// Where the second column starts for this many language items: count / 2 + 2
// above ten items, -1 (no break) otherwise.
int LanguageColumnBreak(int count);

// The popup's items for the archive's languages: those whose header is
// longer than five characters, then a separator, "Translate" and
// "Load from File (Unicode)".
std::vector<LanguageMenuItem> LanguageMenuItems(const CLangArchive& archive, bool numbered);
