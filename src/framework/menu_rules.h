#pragma once
// Decisions of the command bar that need no window: moving between the bar's
// popups, mnemonic lookup, item measuring and geometry, the check mark.
#include <array>
#include <string>
#include <string_view>
#include <vector>

// The bar's current index wrapped into 0..count-1 (below 0 the last item,
// at or past the count the first); -1 when there are no items.
int WrapBarIndex(int index, int count);

// What an arrow key in an open popup does.
enum class MenuArrowAction {
    PassOn,         // the menu handles it (cascades open and close)
    PreviousPopup,  // close this popup and open the one to the left
    NextPopup,      // close this popup and open the one to the right
};
// right: Right (else Left). freePopup: a context menu chosen from, no bar
// navigation. itemOpensSubmenu: the highlighted item has a cascade.
// inSubmenu: the highlight is in a cascade, not in the bar's own popup.
MenuArrowAction DecideArrowKey(bool right, bool freePopup, bool itemOpensSubmenu, bool inSubmenu);

struct BarPoint {
    int x = 0;
    int y = 0;
    bool operator==(const BarPoint&) const = default;
};

// A mouse move over the bar while a popup is open. hit: the button under the
// mouse (-1 none).
struct MouseMoveDecision {
    bool consume = false;   // the menu does not see this move
    bool switchTo = false;  // open the popup of `hit` instead
};
MouseMoveDecision DecideMouseMove(BarPoint pos, BarPoint& lastPos, int hit, int current, int itemCount,
                                  bool freePopup);

// A left press while a popup is open. hit: the button under the mouse (-1 none).
enum class MenuClickAction {
    CloseAndPassOn,  // outside the buttons: the click closes the popup
    CloseConsume,    // on the open popup's own button: close it, eat the click
    PassOn,          // on another button
};
MenuClickAction DecideLeftClick(int hit, int current, int itemCount);

// The character after the first single '&' of a text ("&&" is a literal
// ampersand); 0 when it has none.
char16_t MnemonicOf(std::u16string_view text);
// Index of the first text whose mnemonic is ch (letters compared without
// case); failing that, as menus do, the first text without a mnemonic that
// starts with ch; -1 when none matches.
int FindMnemonic(const std::vector<std::u16string>& texts, char16_t ch);

// Text before and after the first TAB (the accelerator part, drawn right-aligned).
struct MenuTextParts {
    std::u16string_view left;
    std::u16string_view right;
    bool hasTab = false;
};
MenuTextParts SplitMenuText(std::u16string_view text);

struct MenuItemSize {
    int width = 0;
    int height = 0;
};
// A separator: half a menu line high, no width.
MenuItemSize MeasureSeparator(int menuLineHeight);
// An item: height max(|font height| + 8, smallest item height), width =
// text width + 2 * icon column - check width + 22.
MenuItemSize MeasureMenuItem(int textWidth, int logFontHeight, int minItemHeight, int iconColumn, int checkWidth);
// Width given to an item's text: the left part, and with an accelerator a
// gap of one icon column and the right part, so neither is clipped.
int MenuTextWidth(int leftWidth, int rightWidth, bool hasTab, int iconColumn);

struct ItemRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const ItemRect&) const = default;
};
// Where an item's parts go.
struct MenuItemLayout {
    ItemRect iconBox;    // icon column x smallest item height, vertically centred
    ItemRect image;      // the icon, centred in the box
    ItemRect checkMark;  // 9 x 9; beside the icon when there is one
    ItemRect text;
};
inline constexpr int kCheckMarkSize = 9;
inline constexpr int kCheckShiftWithIcon = 16;
inline constexpr int kTextShiftWithIconAndCheck = 12;
MenuItemLayout LayoutMenuItem(ItemRect item, int iconColumn, int minItemHeight, int imageWidth, int imageHeight,
                              bool hasImage, bool checked);

// The check mark's rows from top to bottom, 'X' = pixel set.
const std::array<std::string_view, kCheckMarkSize>& CheckMarkRows();

// System colour index of an item's text and check mark.
int MenuTextColorIndex(bool grey, bool selected);
