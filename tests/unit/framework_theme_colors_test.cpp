/*
 * Checks the colour arithmetic and the per-theme tables against fixed results. The first tests pin
 * the building blocks: scaling a colour, looking up a scheme and its menu colours, keeping text
 * readable. Later ones check gradients, the tab palette, the theme menu numbering and greyed image
 * pixels. An empty optional in the tables means that the theme supplies no colour for that entry.
 * The numbers are exact, so a change of rounding shows up as a failure.
 */
#include <gtest/gtest.h>

#include "framework/theme_colors.h"

namespace {

constexpr ThemeRgb Rgb(int r, int g, int b) { return MakeThemeRgb(r, g, b); }

TEST(ThemeColors, DarkenAndLightenClampAndTruncate) {
    struct Case {
        ThemeRgb in;
        double f;
        ThemeRgb darken, lighten;
    };
    // Each row passes the same factor to both functions, and the one it doesn't suit must return
    // the colour unchanged: Darken ignores 1.4, Lighten ignores 0.9. Results are cut, not rounded:
    // 33 * 0.9 = 29.7 gives 29 and 33 * 1.4 = 46.2 gives 46. A negative factor ends at 0 instead
    // of wrapping.
    const Case cases[] = {
        {Rgb(33, 33, 33), 0.9, Rgb(29, 29, 29), Rgb(33, 33, 33)},
        {Rgb(33, 33, 33), 1.4, Rgb(33, 33, 33), Rgb(46, 46, 46)},
        {Rgb(33, 33, 33), 0.7, Rgb(23, 23, 23), Rgb(33, 33, 33)},
        {Rgb(255, 255, 255), 0.5, Rgb(127, 127, 127), Rgb(255, 255, 255)},
        {Rgb(200, 100, 10), 1.5, Rgb(200, 100, 10), Rgb(255, 150, 15)},  // each channel at most 255
        {Rgb(200, 100, 10), -2.0, Rgb(0, 0, 0), Rgb(200, 100, 10)},
        {Rgb(155, 155, 100), 0.75, Rgb(116, 116, 75), Rgb(155, 155, 100)},
        {Rgb(1, 2, 3), 0.0, Rgb(0, 0, 0), Rgb(1, 2, 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Darken(c.in, c.f), c.darken) << c.f;
        EXPECT_EQ(Lighten(c.in, c.f), c.lighten) << c.f;
    }
}

TEST(ThemeColors, SchemeTableAndStoredNumbers) {
    EXPECT_EQ(ThemeColorsFor(1).back, Rgb(33, 33, 33));
    EXPECT_EQ(ThemeColorsFor(1).text, Rgb(255, 255, 255));
    EXPECT_EQ(ThemeColorsFor(2).back, Rgb(255, 255, 255));
    EXPECT_EQ(ThemeColorsFor(2).text, Rgb(0, 0, 0));
    EXPECT_EQ(ThemeColorsFor(3).back, Rgb(155, 155, 100));
    EXPECT_EQ(ThemeColorsFor(3).text, Rgb(0, 0, 0));
    // Numbers outside the table are the system look.
    for (int stored : {0, 1, 2, 3}) EXPECT_EQ(EffectiveTheme(stored), stored);
    // The last value is the smallest int. It is written as a subtraction because 2147483648
    // doesn't fit an int as a literal.
    for (int stored : {-1, 4, 7, 1000, -2147483647 - 1}) EXPECT_EQ(EffectiveTheme(stored), 0) << stored;
}

TEST(ThemeColors, MenuColourTable) {
    struct Case {
        int theme, index;
        std::optional<ThemeRgb> expected;
    };
    const Case cases[] = {
        {2, kSysColorMenu, Rgb(255, 255, 255)},       {1, kSysColorMenu, Rgb(0, 0, 0)},
        {2, kSysColorMenuText, Rgb(0, 0, 0)},         {3, kSysColorMenuText, Rgb(255, 255, 255)},
        {1, kSysColorHighlightText, Rgb(255, 255, 125)}, {2, kSysColorHighlightText, Rgb(255, 255, 125)},
        {2, kSysColorGrayText, Rgb(128, 128, 128)},   {1, kSysColorBtnShadow, Rgb(128, 128, 128)},
        {2, kSysColorMenuHilight, Rgb(255, 0, 0)},    {1, kSysColorMenuHilight, Rgb(128, 128, 128)},
        {3, kSysColorMenuHilight, Rgb(128, 128, 128)},
        {0, kSysColorMenu, std::nullopt},             {0, kSysColorMenuHilight, std::nullopt},
        {1, kSysColorHighlight, std::nullopt},        {2, 5, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ThemedMenuColor(c.theme, c.index), c.expected) << c.theme << "/" << c.index;
    // Brushes have their own table: the highlight entry has a brush colour but no plain menu
    // colour for theme 1, and the menu entry is the other way round.
    EXPECT_EQ(ThemedMenuBrushColor(1, kSysColorHighlight), Rgb(128, 128, 128));
    EXPECT_EQ(ThemedMenuBrushColor(2, kSysColorHighlight), Rgb(128, 128, 128));
    EXPECT_EQ(ThemedMenuBrushColor(0, kSysColorHighlight), std::nullopt);
    EXPECT_EQ(ThemedMenuBrushColor(1, kSysColorMenu), std::nullopt);
    EXPECT_EQ(ThemedMenuBackground(1), Rgb(0, 0, 0));
    // Differs from the 255 that theme 2 gives for kSysColorMenu, so the two lookups can't stand in
    // for each other.
    EXPECT_EQ(ThemedMenuBackground(2), Rgb(240, 240, 240));
    EXPECT_EQ(ThemedMenuBackground(3), Rgb(0, 0, 0));
    EXPECT_EQ(ThemedMenuBackground(0), std::nullopt);
}

TEST(ThemeColors, TextStaysReadableOnItsBackground) {
    // Text equal to its background has to move away from it, toward light for 128 (192) and toward
    // dark for 240 (120). The two pairs after these already differ enough and come back untouched.
    EXPECT_EQ(ReadableOn(Rgb(128, 128, 128), Rgb(128, 128, 128)), Rgb(192, 192, 192));
    EXPECT_EQ(ReadableOn(Rgb(240, 240, 240), Rgb(240, 240, 240)), Rgb(120, 120, 120));
    EXPECT_EQ(ReadableOn(Rgb(128, 128, 128), Rgb(255, 0, 0)), Rgb(128, 128, 128));
    EXPECT_EQ(ReadableOn(Rgb(255, 255, 125), Rgb(128, 128, 128)), Rgb(255, 255, 125));
}

TEST(ThemeColors, GradientBandsAndFlatFaces) {
    const ThemeRgb top = Rgb(46, 46, 46), bottom = Rgb(23, 23, 23);
    EXPECT_EQ(BandColor(top, bottom, 0, 20), top);
    EXPECT_EQ(BandColor(top, bottom, 10, 20), Rgb(35, 35, 35));  // 46 + (-23 * 10) / 20, toward zero
    EXPECT_EQ(BandColor(top, bottom, 20, 20), bottom);
    // Channels move independently, rising or falling. One third of the way, red is 0 + 255 / 3 =
    // 85, green 100 - 33 = 67 and blue 255 - 85 = 170.
    EXPECT_EQ(BandColor(Rgb(0, 100, 255), Rgb(255, 0, 0), 1, 3), Rgb(85, 67, 170));
    // A face without height is filled with the start colour.
    EXPECT_EQ(BandColor(top, bottom, 0, 0), top);
    // The height is the divisor, so zero and negative heights must be caught before the division,
    // whatever the row.
    EXPECT_EQ(BandColor(top, bottom, 4, 0), top);
    EXPECT_EQ(BandColor(top, bottom, 2, -3), top);
}

TEST(ThemeColors, TabPaletteOfTheDarkScheme) {
    // The faces agree with the scaling rows above for 33: 46 is factor 1.4, 29 is 0.9 and 23 is
    // 0.7. The text of the other tabs is 255 halved and cut to 127.
    const TabPalette p = TabPaletteFor(Rgb(33, 33, 33), Rgb(255, 255, 255));
    EXPECT_EQ(p.selectedFace, Rgb(46, 46, 46));
    EXPECT_EQ(p.normalFace, Rgb(29, 29, 29));
    EXPECT_EQ(p.otherText, Rgb(127, 127, 127));
    EXPECT_EQ(p.selectedText, Rgb(255, 255, 255));
    EXPECT_EQ(p.shadeFace, Rgb(23, 23, 23));
}

TEST(ThemeColors, ThemeMenuEntries) {
    // Entries count from 1, so a theme's entry is its number plus one and 0 is free to mean that
    // nothing is checked.
    EXPECT_EQ(ThemeMenuCheckedEntry(0), 1);
    EXPECT_EQ(ThemeMenuCheckedEntry(1), 2);
    EXPECT_EQ(ThemeMenuCheckedEntry(2), 3);
    EXPECT_EQ(ThemeMenuCheckedEntry(3), 0);  // not offered: nothing checked
    EXPECT_EQ(ThemeMenuCheckedEntry(-1), 0);
    // The reverse mapping uses -1 for no theme, because 0 is a real theme here.
    EXPECT_EQ(ThemeOfMenuEntry(1), 0);
    EXPECT_EQ(ThemeOfMenuEntry(3), 2);
    EXPECT_EQ(ThemeOfMenuEntry(0), -1);
    EXPECT_EQ(ThemeOfMenuEntry(4), -1);
}

TEST(ThemeColors, DisabledImagePixelsAreGreyAndDimTowardTheFace) {
    const ThemeRgb dark = MakeThemeRgb(33, 33, 33), bright = MakeThemeRgb(240, 240, 240);
    struct Case {
        ThemeRgb pixel, back, expected;
    };
    // The remaining rows follow the same cut arithmetic. White on 33 has a gap of 222, 45 % of it
    // is 99, and 255 - 99 = 156. On the tinted face red drops by 45 to 210 and blue by 69 to 186,
    // which is where the tint comes from.
    const Case cases[] = {
        // Grey of pure red is 77/256 of 255 = 76; 45 % toward 33 is 57.
        {MakeThemeRgb(255, 0, 0), dark, MakeThemeRgb(57, 57, 57)},
        {MakeThemeRgb(255, 255, 255), dark, MakeThemeRgb(156, 156, 156)},
        {MakeThemeRgb(0, 0, 0), bright, MakeThemeRgb(108, 108, 108)},
        {MakeThemeRgb(0, 0, 255), bright, MakeThemeRgb(123, 123, 123)},
        // The face itself stays the face.
        {dark, dark, dark},
        // On a coloured face the grey takes some of its tint.
        {MakeThemeRgb(255, 255, 255), MakeThemeRgb(155, 155, 100), MakeThemeRgb(210, 210, 186)},
    };
    for (const Case& c : cases) EXPECT_EQ(DisabledImagePixel(c.pixel, c.back), c.expected) << std::hex << c.pixel;
    // Light and dark parts keep their order, so the picture stays recognisable.
    EXPECT_GT(RedOf(DisabledImagePixel(MakeThemeRgb(200, 200, 200), dark)),
              RedOf(DisabledImagePixel(MakeThemeRgb(60, 60, 60), dark)));
}

}  // namespace
