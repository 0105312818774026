#include <gtest/gtest.h>

#include <string>

#include "mainwnd/tray_icon_rules.h"

namespace {

TEST(TrayRect, TaskbarEdgesGiveAStripNearTheClock) {
    // Left edge: as wide as the taskbar, 84 pixels high, ending 16 above its bottom.
    const auto left = TrayRectFromTaskbar(Rect{0, 0, 62, 1024}, 0);
    ASSERT_TRUE(left.has_value());
    EXPECT_EQ(*left, (Rect{0, 924, 62, 1008}));
    EXPECT_EQ(left->Width(), 62);
    EXPECT_EQ(left->Height(), 84);
    EXPECT_EQ(*TrayRectFromTaskbar(Rect{1218, 0, 1280, 1024}, 2), (Rect{1218, 924, 1280, 1008}));
    // Top and bottom: as high as the taskbar, ending 16 left of its right edge.
    EXPECT_EQ(*TrayRectFromTaskbar(Rect{0, 0, 1280, 30}, 1), (Rect{1180, 0, 1264, 30}));
    EXPECT_EQ(*TrayRectFromTaskbar(Rect{0, 994, 1280, 1024}, 3), (Rect{1180, 994, 1264, 1024}));
    // Any other edge leaves the caller's rectangle alone.
    EXPECT_FALSE(TrayRectFromTaskbar(Rect{0, 994, 1280, 1024}, 4).has_value());
    EXPECT_FALSE(TrayRectFromTaskbar(Rect{0, 994, 1280, 1024}, 0xFFFFFFFFu).has_value());
}

TEST(TrayRect, TaskbarWindowAndWorkAreaAreCutToTheLowerRightCorner) {
    EXPECT_EQ(TrayRectFromTaskbarWindow(Rect{0, 984, 1280, 1024}), (Rect{1130, 994, 1280, 1024}));
    // Small enough already: unchanged.
    EXPECT_EQ(TrayRectFromTaskbarWindow(Rect{10, 10, 160, 40}), (Rect{10, 10, 160, 40}));
    EXPECT_EQ(TrayRectFromTaskbarWindow(Rect{10, 10, 161, 41}), (Rect{11, 11, 161, 41}));
    EXPECT_EQ(TrayRectFromWorkArea(Rect{0, 0, 1280, 994}), (Rect{1130, 964, 1280, 994}));
}

TEST(TrayTooltip, FixedFieldKeepsAtMostCapacityMinusOneUnits) {
    struct Case {
        size_t length;
        size_t kept;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{127, 127}, Case{128, 127}, Case{1500, 127}}) {
        std::u16string text;
        for (size_t i = 0; i < c.length; ++i) text.push_back(static_cast<char16_t>(u'a' + i % 26));
        char16_t field[128 + 4];
        std::fill(std::begin(field), std::end(field), u'#');
        EXPECT_EQ(CopyCut(field, 128, text), c.kept);
        EXPECT_EQ(std::u16string(field), text.substr(0, c.kept)) << c.length;
        EXPECT_EQ(field[128], u'#') << "written past the field";
    }
}

}  // namespace
