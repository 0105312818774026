#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/lang_archive.h"
#include "lang/lang_source.h"
#include "lang/lzari.h"
#include "lang_shipped_text.h"
#include "reclaim/tray_figure.h"

namespace {

TEST(TrayFigure, LevelsWithAndWithoutThreshold) {
    struct Case {
        int load, threshold;
        LoadLevel level;
    };
    const Case cases[] = {
        {0, 0, LoadLevel::Normal},     {69, 0, LoadLevel::Normal},    {70, 0, LoadLevel::High},
        {89, 0, LoadLevel::High},      {90, 0, LoadLevel::Critical},  {100, 0, LoadLevel::Critical},
        {74, 85, LoadLevel::Normal},   {75, 85, LoadLevel::High},     {84, 85, LoadLevel::High},
        {85, 85, LoadLevel::Critical}, {69, 70, LoadLevel::High},     {59, 70, LoadLevel::Normal},
        {95, 95, LoadLevel::Critical}, {94, 95, LoadLevel::High},
    };
    for (const Case& c : cases) EXPECT_EQ(LevelOf(c.load, c.threshold), c.level) << c.load << " " << c.threshold;
    EXPECT_NE(LookOf(LoadLevel::Normal).background, LookOf(LoadLevel::High).background);
    EXPECT_NE(LookOf(LoadLevel::High).background, LookOf(LoadLevel::Critical).background);
}

// The digit pixels of the figure, as text rows ('#' digit, '.' background, ' ' transparent).
std::vector<std::string> Rows(const std::vector<uint32_t>& px, int size, const TrayFigure& f) {
    const LevelLook look = LookOf(f.level);
    std::vector<std::string> rows;
    for (int y = 0; y < size; ++y) {
        std::string row;
        for (int x = 0; x < size; ++x) {
            const uint32_t p = px[static_cast<size_t>(y) * size + x];
            row += p == (0xFF000000u | look.digits) ? '#' : p == (0xFF000000u | look.background) ? '.' : ' ';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(TrayFigure, ShownLoadIgnoresOnePointFlicker) {
    CShownLoad shown;
    EXPECT_EQ(shown.Update(0, 40), 40);
    // 40/41 alternating every sample for a minute: never redrawn.
    int changes = 0, last = 40;
    for (int i = 0; i < 240; ++i) {
        const int now = i / 2;
        const int v = shown.Update(now, i % 2 ? 41 : 40);
        changes += v != last;
        last = v;
    }
    EXPECT_EQ(changes, 0);
    // A one-point change that lasts is shown after the settle time.
    int64_t t = 200;
    EXPECT_EQ(shown.Update(t - 1, 40), 40);
    EXPECT_EQ(shown.Update(t, 41), 40);
    EXPECT_EQ(shown.Update(t + kFigureSettleSeconds - 1, 41), 40);
    EXPECT_EQ(shown.Update(t + kFigureSettleSeconds, 41), 41);
    // Two points or more: at once, both ways, but not sooner than the
    // settle time after the last change shown.
    t += kFigureSettleSeconds;  // 41 was shown at t
    EXPECT_EQ(shown.Update(t + 1, 43), 41);
    EXPECT_EQ(shown.Update(t + kFigureSettleSeconds, 43), 43);
    t += kFigureSettleSeconds;
    EXPECT_EQ(shown.Update(t + kFigureSettleSeconds, 90), 90);
    t += kFigureSettleSeconds;
    EXPECT_EQ(shown.Update(t + kFigureSettleSeconds, 88), 88);
    // A load jumping around for an hour: at most one change per settle time.
    int redraws = 0;
    last = shown.Shown();
    for (int i = 0; i < 7200; ++i) {
        const int v = shown.Update(1000 + i / 2, 20 + (i * 37) % 60);
        redraws += v != last;
        last = v;
    }
    EXPECT_LE(redraws, 3600 / kFigureSettleSeconds);
    EXPECT_GT(redraws, 3600 / kFigureSettleSeconds / 2);
}

TEST(TrayFigure, DigitsReadableAt16Pixels) {
    const TrayFigure f{62, LoadLevel::High};
    const auto px = DrawFigure(f, 16);
    ASSERT_EQ(px.size(), 256u);
    const std::vector<std::string> want = {
        "  ............  ", " .............. ", "................", ".######..######.",
        ".######..######.", ".##..........##.", ".##..........##.", ".######..######.",
        ".######..######.", ".##..##..##.....", ".##..##..##.....", ".######..######.",
        ".######..######.", "................", " .............. ", "  ............  ",
    };
    EXPECT_EQ(Rows(px, 16, f), want);
}

TEST(TrayFigure, EverySizeAndFigureFitsWithItsColours) {
    for (int size : {16, 20, 24, 32, 48})
        for (int load : {0, 7, 62, 99, 100}) {
            const TrayFigure f{load, LevelOf(load, 0)};
            const auto rows = Rows(DrawFigure(f, size), size, f);
            int digitPixels = 0, background = 0, minX = size, maxX = -1;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    if (rows[y][x] == '#') {
                        ++digitPixels;
                        minX = std::min(minX, x);
                        maxX = std::max(maxX, x);
                    }
                    if (rows[y][x] == '.') ++background;
                    if (rows[y][x] == ' ') {
                        EXPECT_TRUE((x < size / 4 || x >= size - size / 4) && (y < size / 4 || y >= size - size / 4));
                    }
                }
            EXPECT_GT(digitPixels, size) << size << " " << load;
            EXPECT_GT(background, digitPixels / 2) << size << " " << load;
            // Nothing touches the edge: the digits keep a margin of one pixel.
            EXPECT_GE(minX, 1);
            EXPECT_LE(maxX, size - 2);
        }
}

TEST(TrayFigure, TooltipTextAndSafeCut) {
    const uint64_t gb = 1ull << 30;
    EXPECT_EQ(TrayTooltip(u"Memory %1, %2 free", 62, gb * 93 / 10, u".", 128), u"Memory 62 %, 9.3 GB free");
    EXPECT_EQ(TrayTooltip(u"Speicher %1, %2 frei", 100, 0, u",", 128), u"Speicher 100 %, 0,0 GB frei");
    EXPECT_EQ(TrayTooltip(u"%1 / %2", 5, gb * 1024 + gb / 2, u".", 128), u"5 % / 1024.5 GB");
    // Cut at the capacity, terminator included.
    EXPECT_EQ(TrayTooltip(u"Memory %1, %2 free", 62, gb, u".", 8), u"Memory ");
    EXPECT_EQ(TrayTooltip(u"x", 0, 0, u".", 0), u"");
    // A pair that would be cut in half is left out as a whole.
    const std::u16string emoji = u"ab\U0001F600cd";  // a b D83D DE00 c d
    EXPECT_EQ(CutUtf16(emoji, 3), u"ab");
    EXPECT_EQ(CutUtf16(emoji, 4), u"ab\U0001F600");
    EXPECT_EQ(CutUtf16(emoji, 2), u"ab");
    EXPECT_EQ(CutUtf16(emoji, 99), emoji);
    EXPECT_EQ(FillPlaceholders(u"%2 %1 %3 %%1", u"a", u"b"), u"b a %3 %a");
}

// The notification area's 128-unit field: the longest figures fit whole in
// every shipped language, and a cut would never split a pair.
TEST(TrayFigure, TooltipFitsInEveryLanguage) {
    const std::u16string text = ShippedText();
    const std::vector<uint8_t> raw = Utf16LeBytes(text);
    const std::vector<uint8_t> block = LzariEncode(raw.data(), raw.size());
    CLangArchive archive;
    ASSERT_TRUE(archive.LoadBlock(block.data(), block.size()));
    constexpr size_t kCapacity = 128;
    for (int lang = 0; lang < 9; ++lang) {
        const char16_t* pattern = archive.Entry(lang, 685);
        const char16_t* separator = archive.Entry(lang, 686);
        ASSERT_TRUE(pattern && separator) << lang;
        const std::u16string widest = TrayTooltip(pattern, 100, ~uint64_t{0}, separator, 1024);
        EXPECT_LT(widest.size(), kCapacity) << lang;
        EXPECT_EQ(TrayTooltip(pattern, 100, ~uint64_t{0}, separator, kCapacity), widest) << lang;
        EXPECT_NE(widest.find(u"100 %"), std::u16string::npos) << lang;
        // Every cut point of the text gives whole characters.
        for (size_t cap = 1; cap <= widest.size() + 1; ++cap) {
            const std::u16string cut = TrayTooltip(pattern, 100, ~uint64_t{0}, separator, cap);
            EXPECT_LT(cut.size(), cap);
            if (!cut.empty()) {
                EXPECT_FALSE(cut.back() >= 0xD800 && cut.back() < 0xDC00) << lang << " " << cap;
            }
        }
    }
}

}  // namespace
