#include <gtest/gtest.h>

#include <string>

#include "framework/layout.h"
#include "framework/zoom.h"

namespace {

std::string A(const std::u16string& s) { return std::string(s.begin(), s.end()); }

TEST(FrameworkEllipsize, LongLabelsKeepSevenCharactersAndAnEllipsis) {
    struct Case {
        std::u16string in;
        std::u16string out;
    };
    const Case cases[] = {
        {u"", u""},
        {u"To-Tray", u"To-Tray"},
        {u"12345678901234567890", u"12345678901234567890"},  // 20: shown whole
        {u"123456789012345678901", u"1234567 ..."},          // 21: cut
        {u"Ausf\u00fchrlicher Name der Funktion", u"Ausf\u00fchr ..."},
    };
    for (const Case& c : cases) EXPECT_EQ(A(EllipsizeLabel(c.in)), A(c.out)) << A(c.in);
}

TEST(FrameworkLayout, CommandBarHeightFollowsZoomAndScreenDensity) {
    struct Case {
        int level;
        int dpi;
        int height;
    };
    const Case cases[] = {
        {0, 96, 24},   // plain screen, no zoom
        {0, 72, 24},   // below 96 counts as 96
        {0, 144, 54},  // 150 % screen: trunc(trunc(24 * 1.5) * 1.5)
        {2, 96, 54},
        {4, 96, 96},   // 200 %
        {1, 96, 37},   // trunc(30 * 1.25)
        {3, 96, 73},   // trunc(42 * 1.75)
        {4, 192, 96},  // an explicit level ignores the screen
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandBarHeight(ZoomPercentFor(c.level, c.dpi) * 0.01), c.height)
            << "level " << c.level << " dpi " << c.dpi;
}

TEST(FrameworkLayout, CentringStaysInsideTheArea) {
    const Rect area{0, 0, 1000, 800};
    // Centred over a window in the middle.
    EXPECT_EQ(CenterPosition(area, Rect{200, 100, 600, 500}, 100, 50), (Point{350, 275}));
    // Odd sizes use integer halves.
    EXPECT_EQ(CenterPosition(area, Rect{0, 0, 101, 101}, 11, 11), (Point{45, 45}));
    // Sticking out left/top: moved to the edge; right/bottom: moved back in.
    EXPECT_EQ(CenterPosition(area, Rect{-300, -300, -100, -100}, 100, 100), (Point{0, 0}));
    EXPECT_EQ(CenterPosition(area, Rect{950, 780, 1050, 820}, 100, 100), (Point{900, 700}));
    // Larger than the area: the left/top edge wins.
    EXPECT_EQ(CenterPosition(area, area, 1200, 900), (Point{0, 0}));
    // An area that does not start at 0 (a second monitor's work area).
    EXPECT_EQ(CenterPosition(Rect{1000, 40, 2000, 800}, Rect{1000, 40, 2000, 800}, 400, 300), (Point{1300, 270}));
}

}  // namespace
