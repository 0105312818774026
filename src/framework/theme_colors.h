#pragma once
// Colours of the dark and bright schemes: the scheme table, the channel
// helpers the painters use, the menu colour table and the tab face bands.
#include <cstdint>
#include <optional>

// 32-bit colour value, red in the low byte, then green, then blue.
using ThemeRgb = uint32_t;

constexpr ThemeRgb MakeThemeRgb(int r, int g, int b) {
    return static_cast<ThemeRgb>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int RedOf(ThemeRgb c) { return static_cast<int>(c & 0xFF); }
constexpr int GreenOf(ThemeRgb c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueOf(ThemeRgb c) { return static_cast<int>((c >> 16) & 0xFF); }

// Scheme numbers as stored in "by_theme".
inline constexpr int kThemeDefault = 0;
inline constexpr int kThemeDark = 1;
inline constexpr int kThemeBright = 2;
inline constexpr int kThemeOlive = 3;  // only by editing the settings file

// A stored number outside 0..3 counts as the system look: other values have
// no colours of their own and would make the menus unreadable.
int EffectiveTheme(int stored);

struct ThemeColors {
    ThemeRgb back;
    ThemeRgb text;
};
// Dialog background and text of a scheme; the dark colours for every number
// that has none of its own (the painters start from them).
ThemeColors ThemeColorsFor(int theme);

// Each channel times f (clamped into 0..1), truncated toward zero.
ThemeRgb Darken(ThemeRgb c, double f);
// Each channel times f (at least 1), truncated, at most 255.
ThemeRgb Lighten(ThemeRgb c, double f);

// System colour indexes the menu drawing asks for (the platform's numbers).
inline constexpr int kSysColorMenu = 4;
inline constexpr int kSysColorMenuText = 7;
inline constexpr int kSysColorHighlight = 13;
inline constexpr int kSysColorHighlightText = 14;
inline constexpr int kSysColorBtnShadow = 16;
inline constexpr int kSysColorGrayText = 17;
inline constexpr int kSysColorMenuHilight = 29;

// The scheme's replacement of a system colour for menu items; none (use the
// system's) for theme 0 and every index the table leaves out.
std::optional<ThemeRgb> ThemedMenuColor(int theme, int sysColorIndex);
// The solid colour a scheme gives the highlight frame brush; none for theme 0.
std::optional<ThemeRgb> ThemedMenuBrushColor(int theme, int sysColorIndex);
// A text colour that shows on the background: the text colour itself, or a
// lighter (on a light background darker) grey when both are the same, as grey
// text on the dark schemes' grey highlight would be.
ThemeRgb ReadableOn(ThemeRgb text, ThemeRgb back);
// The background a scheme gives whole menus; none for theme 0.
std::optional<ThemeRgb> ThemedMenuBackground(int theme);

// Colour of the band at offset i of a vertical gradient of the given height:
// each channel start + (end - start) * i / height in integer arithmetic. A
// face without height is the start colour.
ThemeRgb BandColor(ThemeRgb start, ThemeRgb end, int offset, int height);

// Colours of the themed tab control for a dialog background and text colour.
struct TabPalette {
    ThemeRgb normalFace;    // frame and edges of tabs that are not selected
    ThemeRgb selectedFace;  // top of the selected tab's gradient
    ThemeRgb shadeFace;     // the gradients' dark end
    ThemeRgb selectedText;
    ThemeRgb otherText;
};
TabPalette TabPaletteFor(ThemeRgb back, ThemeRgb text);

// The theme menu: entries 1..3 are the themes 0..2; the checked entry of a
// theme (0 = none, as for the theme that is not offered).
int ThemeMenuCheckedEntry(int theme);
// The theme an entry chooses; -1 for none (0 = nothing chosen).
int ThemeOfMenuEntry(int entry);

// A pixel of a disabled toolbar image under a scheme: its grey value moved
// 45 % of the way toward the background, so the picture stays recognisable
// but dim (the system's own greying ignores the scheme).
ThemeRgb DisabledImagePixel(ThemeRgb pixel, ThemeRgb back);
