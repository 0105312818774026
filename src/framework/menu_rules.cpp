/*
 * Works out what the command bar does with keys, mouse and menu texts, and where the parts of an
 * item go. The functions keep no state: the caller passes in the current popup, hit button and
 * sizes, and acts on the returned decision. The one value written back is lastPos, which the
 * caller must keep between mouse moves. Measuring and layout share the same icon column and item
 * height, so both need the same values.
 */
#include "framework/menu_rules.h"

#include <algorithm>
#include <cstdlib>

#include "framework/theme_colors.h"

namespace {

// Lower case for the letters of the scripts the program's languages use.
char16_t FoldCase(char16_t c) {
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
    // 0xD7 is the multiplication sign; adding 32 would turn it into the division sign.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);   // Latin-1
    if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 32);              // Cyrillic
    // This Cyrillic block lies 80 below its small letters: 0x401 becomes 0x451.
    if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
    if (c >= 0x100 && c <= 0x17F && (c & 1) == 0) return static_cast<char16_t>(c + 1);  // Latin Extended-A
    return c;
}

}  // namespace

int WrapBarIndex(int index, int count) {
    // Meant for single steps, not a modulo: with 5 items, -1 and -3 both give 4, and 5 and 7 both
    // give 0.
    if (count <= 0) return -1;
    if (index < 0) return count - 1;
    if (index >= count) return 0;
    return index;
}

MenuArrowAction DecideArrowKey(bool right, bool freePopup, bool itemOpensSubmenu, bool inSubmenu) {
    if (freePopup) return MenuArrowAction::PassOn;
    if (right) return itemOpensSubmenu ? MenuArrowAction::PassOn : MenuArrowAction::NextPopup;
    // Left in a cascade closes the cascade, as in any menu bar.
    return inSubmenu ? MenuArrowAction::PassOn : MenuArrowAction::PreviousPopup;
}

MouseMoveDecision DecideMouseMove(BarPoint pos, BarPoint& lastPos, int hit, int current, int itemCount,
                                  bool freePopup) {
    if (freePopup) return {};
    // A move without a change of position is swallowed whatever button it hits, so a resting mouse
    // cannot undo a popup switch made by keyboard.
    if (pos == lastPos) return {true, false};
    // Stored before the hit test, so moves outside the buttons also count as the last position.
    lastPos = pos;
    if (hit >= 0 && hit < itemCount && hit != current) return {true, true};
    return {};
}

MenuClickAction DecideLeftClick(int hit, int current, int itemCount) {
    if (hit < 0 || hit >= itemCount) return MenuClickAction::CloseAndPassOn;
    return hit == current ? MenuClickAction::CloseConsume : MenuClickAction::PassOn;
}

char16_t MnemonicOf(std::u16string_view text) {
    // Stops one short of the end, so a trailing '&' is no mnemonic. "A && B&c" skips the pair and
    // gives 'c'.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] == u'&') {
            ++i;  // a literal ampersand
            continue;
        }
        return text[i + 1];
    }
    return 0;
}

int FindMnemonic(const std::vector<std::u16string>& texts, char16_t ch) {
    if (ch == 0) return -1;
    const char16_t want = FoldCase(ch);
    // Explicit mnemonics go first over the whole list: for 'o', {"Open", "S&ort"} gives 1,
    // although "Open" comes earlier.
    for (size_t i = 0; i < texts.size(); ++i) {
        const char16_t m = MnemonicOf(texts[i]);
        if (m != 0 && FoldCase(m) == want) return static_cast<int>(i);
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::u16string& t = texts[i];
        // The '&' test keeps out texts that start with a literal "&&", which have no mnemonic
        // either.
        if (!t.empty() && MnemonicOf(t) == 0 && t[0] != u'&' && FoldCase(t[0]) == want) return static_cast<int>(i);
    }
    return -1;
}

MenuTextParts SplitMenuText(std::u16string_view text) {
    // Both parts are views into text, so its characters must outlive the result. Further tabs stay
    // in the right part.
    const size_t tab = text.find(u'\t');
    if (tab == std::u16string_view::npos) return {text, {}, false};
    return {text.substr(0, tab), text.substr(tab + 1), true};
}

MenuItemSize MeasureSeparator(int menuLineHeight) { return {0, menuLineHeight / 2}; }

MenuItemSize MeasureMenuItem(int textWidth, int logFontHeight, int minItemHeight, int iconColumn, int checkWidth) {
    // Font heights may be negative, hence abs. Text 100, font -12, smallest height 18, column 24
    // and check width 15 give 155 x 20.
    return {textWidth + 2 * iconColumn - checkWidth + 22, std::max(std::abs(logFontHeight) + 8, minItemHeight)};
}

int MenuTextWidth(int leftWidth, int rightWidth, bool hasTab, int iconColumn) {
    return hasTab ? leftWidth + iconColumn + rightWidth : leftWidth;
}

MenuItemLayout LayoutMenuItem(ItemRect item, int iconColumn, int minItemHeight, int imageWidth, int imageHeight,
                              bool hasImage, bool checked) {
    MenuItemLayout l;
    // An item 30 high with a smallest height of 20 gets its box 5 below the top.
    const int boxTop = item.top + ((item.bottom - item.top) - minItemHeight) / 2;
    l.iconBox = {item.left, boxTop, item.left + iconColumn, boxTop + minItemHeight};
    const int ix = l.iconBox.left + (iconColumn - imageWidth) / 2;
    const int iy = l.iconBox.top + (minItemHeight - imageHeight) / 2;
    l.image = {ix, iy, ix + imageWidth, iy + imageHeight};
    const int shift = hasImage ? kCheckShiftWithIcon : 0;
    // With a 24 wide column the mark starts at 7, or at 23 beside an icon.
    const int cx = l.iconBox.left + shift + (iconColumn - kCheckMarkSize) / 2;
    const int cy = l.iconBox.top + (minItemHeight - kCheckMarkSize) / 2;
    l.checkMark = {cx, cy, cx + kCheckMarkSize, cy + kCheckMarkSize};
    const int textShift = hasImage && checked ? kTextShiftWithIconAndCheck : 0;
    // In that column the text starts at 27, or at 39 when icon and mark are both there. One icon
    // column stays free on the right.
    l.text = {item.left + iconColumn + textShift + 3, item.top, item.right - iconColumn, item.bottom};
    return l;
}

const std::array<std::string_view, kCheckMarkSize>& CheckMarkRows() {
    static const std::array<std::string_view, kCheckMarkSize> rows = {
        ".........", "........X", ".......XX", "X.....XXX", "XX...XXX.",
        "XXX.XXX..", ".XXXXX...", "..XXX....", "...X.....",
    };
    return rows;
}

int MenuTextColorIndex(bool grey, bool selected) {
    // Grey is tested first, so a disabled item never gets the highlight text colour, even when
    // selected.
    if (grey) return selected ? kSysColorGrayText : kSysColorBtnShadow;
    return selected ? kSysColorHighlightText : kSysColorMenuText;
}
