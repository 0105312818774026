/*
 * Checks the arithmetic that scales a dialog and the reader that takes the dialog's layout from a
 * binary template. The first tests pin the zoom levels, font heights and unit conversions with
 * exact rounding. The others build templates in memory with DialogTemplateBuilder, pass the bytes
 * to ParseDialogTemplateEx and compare the resulting DialogTemplateInfo, including default fonts
 * and refused input.
 */
#include <gtest/gtest.h>

#include "framework/zoom.h"
#include "framework_template_builder.h"

namespace {

constexpr uint32_t kCaptionStyle = 0x80C80000;  // popup, caption, system menu

TEST(FrameworkZoom, PercentPerLevelAndScreenDensity) {
    struct Case {
        int level;
        int dpi;
        double percent;
    };
    // At level 0 the percentage follows the screen: 120 / 96 gives 125, while 72 dpi is held at
    // 100 instead of shrinking to 75.
    const Case cases[] = {
        {1, 96, 125}, {2, 96, 150}, {3, 96, 175}, {4, 96, 200},
        {1, 192, 125},                           // levels ignore the screen
        {0, 96, 100}, {0, 72, 100}, {0, 120, 125}, {0, 144, 150},
        {5, 144, 150}, {-1, 96, 100},            // any other level: the screen's scale
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ZoomPercentFor(c.level, c.dpi), c.percent) << c.level << " " << c.dpi;
}

TEST(FrameworkZoom, StepsStopAtTheLimits) {
    EXPECT_EQ(SteppedZoomLevel(0, -1), 0);
    EXPECT_EQ(SteppedZoomLevel(4, +1), 4);
    EXPECT_EQ(SteppedZoomLevel(0, +1), 1);
    EXPECT_EQ(SteppedZoomLevel(4, -1), 3);
    EXPECT_EQ(SteppedZoomLevel(2, 0), 2);
}

TEST(FrameworkZoom, FontHeightAndUnitArithmetic) {
    // The height is points * percent / 72, rounded and negated: 8 * 100 / 72 is 11.1. In Windows
    // font calls a negative height means character height without internal leading.
    EXPECT_EQ(ZoomFontHeight(8, 100), -11);   // 11.1 + 0.5
    EXPECT_EQ(ZoomFontHeight(8, 150), -17);   // 16.7 + 0.5
    EXPECT_EQ(ZoomFontHeight(9, 125), -16);   // 15.6 + 0.5
    EXPECT_EQ(ZoomFontHeight(8, 200), -22);   // 22.2 + 0.5
    EXPECT_EQ(BaseUnitX(364), 7);             // (14 + 1) / 2
    // 337 / 26 is 12.96 and must be cut to 12 before the 1 is added; rounding it to 13 would give
    // 7.
    EXPECT_EQ(BaseUnitX(337), 6);             // 12 (integer) + 1, halved
    EXPECT_EQ(DialogUnitsToPixelsX(414, 7), 725);  // 724.5 rounds up
    EXPECT_EQ(DialogUnitsToPixelsY(346, 16), 692);
    EXPECT_EQ(DialogUnitsToPixelsY(1, 13), 2);     // 1.625 + 0.5
    // Adding 0.5 to -3.5 gives exactly -3, whereas rounding halves away from zero would give -4.
    EXPECT_EQ(DialogUnitsToPixelsX(-2, 7), -3);    // truncated toward zero: -3.5 + 0.5
}

TEST(FrameworkZoom, PointSizesOutsideTheRangeAreNegatedModulo65536) {
    EXPECT_EQ(NormalizePointSize(8), 8);
    EXPECT_EQ(NormalizePointSize(-8), 8);
    EXPECT_EQ(NormalizePointSize(65528), 8);  // the 16-bit form of -8
    EXPECT_EQ(NormalizePointSize(32767), 32767);
    // The boundary maps to itself, since 65536 - 32768 is 32768 again; 32767 above would become
    // 32769 if it were negated.
    EXPECT_EQ(NormalizePointSize(32768), 32768);
}

// The items differ in the parts that have variable length, so a wrong size in one shifts the
// fields of those after it.
DialogTemplateBuilder SampleTemplate() {
    DialogTemplateBuilder b(kCaptionStyle | DialogTemplateBuilder::kSetFont, 414, 346);
    b.ExStyle(0x100).Title(u"Sample").Font(9, 700, true, u"Verdana");
    b.Add({1133, 0x5000000E, 0, 0, 415, 45, 0x0082, u"", u"#214", {}});
    // Three extra bytes leave the next item off its 4-byte boundary unless writer and reader both
    // pad.
    b.Add({1130, 0x50010000, 16, 91, 110, 16, 0x0080, u"", u"Start Test", {1, 2, 3}});
    b.Add({44964, 0x50000802, -2, 182, 216, 12, 0, u"msctls_progress32", u"", {}});
    b.Add({0xFFFFFFFF, 0x50000000, 6, 332, 402, 12, 0x0082, u"", u".....", {}});
    return b;
}

TEST(FrameworkZoom, ReadsEveryFieldOfAnExtendedTemplate) {
    const std::vector<uint8_t> bytes = SampleTemplate().MenuOrdinal(5).Build();
    DialogTemplateInfo info;
    ASSERT_TRUE(ParseDialogTemplateEx(bytes.data(), bytes.size(), &info));
    EXPECT_EQ(info.style, kCaptionStyle | DialogTemplateBuilder::kSetFont);
    EXPECT_EQ(info.exStyle, 0x100u);
    EXPECT_TRUE(info.hasMenu);
    EXPECT_EQ(info.cx, 414);
    EXPECT_EQ(info.cy, 346);
    EXPECT_EQ(info.font.points, 9);
    EXPECT_EQ(info.font.weight, 700);
    EXPECT_TRUE(info.font.italic);
    EXPECT_EQ(info.font.face, u"Verdana");
    // An assertion that stops the test is needed here, because the lines below index items 1 to 3.
    ASSERT_EQ(info.items.size(), 4u);
    const DialogItem& start = info.items[1];
    EXPECT_EQ(start.id, 1130u);
    EXPECT_EQ(start.style, 0x50010000u);
    EXPECT_EQ((std::vector<int>{start.x, start.y, start.cx, start.cy}), (std::vector<int>{16, 91, 110, 16}));
    // After the extra bytes of item 1 and the class name string of item 2 the
    // reader is still aligned: negative coordinates and a 32-bit id survive.
    EXPECT_EQ(info.items[2].id, 44964u);
    EXPECT_EQ(info.items[2].x, -2);
    EXPECT_EQ(info.items[3].id, 0xFFFFFFFFu);
    EXPECT_EQ(info.items[3].cx, 402);
}

TEST(FrameworkZoom, TemplateWithoutFontUsesTahomaEight) {
    DialogTemplateBuilder b(kCaptionStyle, 100, 50);
    // Each value differs from the expected default, so a font taken from anywhere but the defaults
    // would show.
    b.Font(12, 700, true, u"Ignored");  // not written: the style lacks the set-font bit
    const std::vector<uint8_t> bytes = b.Build();
    DialogTemplateInfo info;
    ASSERT_TRUE(ParseDialogTemplateEx(bytes.data(), bytes.size(), &info));
    EXPECT_FALSE(info.hasMenu);
    EXPECT_EQ(info.font.face, u"Tahoma");
    EXPECT_EQ(info.font.points, 8);
    EXPECT_EQ(info.font.weight, 400);
    EXPECT_FALSE(info.font.italic);
    EXPECT_TRUE(info.items.empty());
}

TEST(FrameworkZoom, NegativePointSizeInTheTemplateIsMadePositive) {
    DialogTemplateBuilder b(kCaptionStyle | DialogTemplateBuilder::kSetFont, 100, 50);
    // Stored as 65526, which reads back as 65536 - 65526 = 10.
    b.Font(static_cast<uint16_t>(-10), 400, false, u"Tahoma");
    const std::vector<uint8_t> bytes = b.Build();
    DialogTemplateInfo info;
    ASSERT_TRUE(ParseDialogTemplateEx(bytes.data(), bytes.size(), &info));
    EXPECT_EQ(info.font.points, 10);
}

TEST(FrameworkZoom, CutOrForeignTemplatesAreRefused) {
    std::vector<uint8_t> bytes = SampleTemplate().Build();
    DialogTemplateInfo info;
    // Every cut inside the last item's fields is seen (the tail padding alone is not needed).
    size_t needed = bytes.size();
    while (needed > 0 && ParseDialogTemplateEx(bytes.data(), needed - 1, &info)) --needed;
    // The loop above shortened the length while the prefix still parsed, so needed is the smallest
    // length it reached; here each length below it, down to 0, must be refused.
    for (size_t n = 0; n < needed; ++n) EXPECT_FALSE(ParseDialogTemplateEx(bytes.data(), n, &info)) << n;
    // Padding to a 4-byte boundary takes at most 3 bytes, so no more than that may be dispensable
    // at the end.
    EXPECT_GE(needed, bytes.size() - 3);
    // The plain (non-extended) format is not read.
    bytes[2] = 0;
    bytes[3] = 0;
    // Bytes 2 and 3 hold the signature 0xFFFF that marks an extended template; the rest of the
    // data is unchanged, so the refusal rests on it alone.
    EXPECT_FALSE(ParseDialogTemplateEx(bytes.data(), bytes.size(), &info));
    // The claimed length of 100 means the null pointer itself has to be noticed, not just a size
    // that is too small.
    EXPECT_FALSE(ParseDialogTemplateEx(nullptr, 100, &info));
}

}  // namespace
