/*
 * Holds the colour tables of the schemes and the arithmetic that derives further colours from
 * them. Each function works from its arguments alone, so the order of calls does not matter.
 * Colours are taken apart into channels, computed channel by channel and packed again; packing
 * keeps only the low 8 bits, so a result has to be within 0 to 255 before that. The menu colour
 * functions answer none for the default theme.
 */
#include "framework/theme_colors.h"

#include <algorithm>

namespace {

int Scale(int channel, double f) { return static_cast<int>(channel * f); }

ThemeRgb ScaleAll(ThemeRgb c, double f) {
    // 200 * 1.5 = 300 is held at 255; packed without the limit it would turn into 44.
    auto ch = [f](int v) { return std::min(255, Scale(v, f)); };
    return MakeThemeRgb(ch(RedOf(c)), ch(GreenOf(c)), ch(BlueOf(c)));
}

}  // namespace

int EffectiveTheme(int stored) { return stored >= kThemeDefault && stored <= kThemeOlive ? stored : kThemeDefault; }

ThemeColors ThemeColorsFor(int theme) {
    switch (theme) {
    case kThemeBright: return {MakeThemeRgb(255, 255, 255), MakeThemeRgb(0, 0, 0)};
    case kThemeOlive: return {MakeThemeRgb(155, 155, 100), MakeThemeRgb(0, 0, 0)};
    default: return {MakeThemeRgb(33, 33, 33), MakeThemeRgb(255, 255, 255)};
    }
}

ThemeRgb Darken(ThemeRgb c, double f) { return ScaleAll(c, std::clamp(f, 0.0, 1.0)); }

// Multiplying cannot lighten black: 0 stays 0 for any finite factor.
ThemeRgb Lighten(ThemeRgb c, double f) { return ScaleAll(c, std::max(f, 1.0)); }

std::optional<ThemeRgb> ThemedMenuColor(int theme, int sysColorIndex) {
    if (theme == kThemeDefault) return std::nullopt;
    const bool bright = theme == kThemeBright;
    switch (sysColorIndex) {
    case kSysColorMenu: return bright ? MakeThemeRgb(255, 255, 255) : MakeThemeRgb(0, 0, 0);
    case kSysColorMenuText: return bright ? MakeThemeRgb(0, 0, 0) : MakeThemeRgb(255, 255, 255);
    case kSysColorHighlightText: return MakeThemeRgb(255, 255, 125);
    case kSysColorGrayText:
    case kSysColorBtnShadow: return MakeThemeRgb(128, 128, 128);
    case kSysColorMenuHilight: return bright ? MakeThemeRgb(255, 0, 0) : MakeThemeRgb(128, 128, 128);
    default: return std::nullopt;
    }
}

std::optional<ThemeRgb> ThemedMenuBrushColor(int theme, int sysColorIndex) {
    if (theme == kThemeDefault || sysColorIndex != kSysColorHighlight) return std::nullopt;
    return MakeThemeRgb(128, 128, 128);
}

ThemeRgb ReadableOn(ThemeRgb text, ThemeRgb back) {
    if (text != back) return text;
    // Light means an average channel above 160. Grey 128 sums to 384, not above 480, so the same
    // grey as text is lightened to 192.
    const bool light = RedOf(back) + GreenOf(back) + BlueOf(back) > 3 * 160;
    return light ? Darken(text, 0.5) : Lighten(text, 1.5);
}

std::optional<ThemeRgb> ThemedMenuBackground(int theme) {
    if (theme == kThemeDefault) return std::nullopt;
    return theme == kThemeBright ? MakeThemeRgb(240, 240, 240) : MakeThemeRgb(0, 0, 0);
}

ThemeRgb BandColor(ThemeRgb start, ThemeRgb end, int offset, int height) {
    if (height <= 0) return start;
    // Multiplied before dividing: from 0 to 100 at offset 1 of 3 gives 33, while 1 / 3 first would
    // give 0.
    auto ch = [&](int s, int e) { return s + (e - s) * offset / height; };
    return MakeThemeRgb(ch(RedOf(start), RedOf(end)), ch(GreenOf(start), GreenOf(end)),
                        ch(BlueOf(start), BlueOf(end)));
}

TabPalette TabPaletteFor(ThemeRgb back, ThemeRgb text) {
    // A background of 33 per channel gives faces of 29, 46 and 23.
    return TabPalette{Darken(back, 0.9), Lighten(back, 1.4), Darken(back, 0.7), text, Darken(text, 0.5)};
}

int ThemeMenuCheckedEntry(int theme) { return theme >= kThemeDefault && theme <= kThemeBright ? theme + 1 : 0; }

int ThemeOfMenuEntry(int entry) { return entry >= 1 && entry <= 3 ? entry - 1 : -1; }

ThemeRgb DisabledImagePixel(ThemeRgb pixel, ThemeRgb back) {
    // The weights add up to 256, so white stays 255.
    const int grey = (RedOf(pixel) * 77 + GreenOf(pixel) * 150 + BlueOf(pixel) * 29) / 256;
    // Grey 200 on a background of 33: -167 * 45 / 100 is -75, which gives 125.
    auto toward = [grey](int b) { return grey + (b - grey) * 45 / 100; };
    return MakeThemeRgb(toward(RedOf(back)), toward(GreenOf(back)), toward(BlueOf(back)));
}
