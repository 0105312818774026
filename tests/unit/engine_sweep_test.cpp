#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/sweep.h"

namespace {
constexpr uint32_t kGuard = 0xA5A5A5A5u;
constexpr uint32_t kPattern = PatternWord(0x29);
}  // namespace

TEST(EngineSweep, PatternWordRepeatsTheByte) {
    EXPECT_EQ(PatternWord(0x29), 0x29292929u);
    EXPECT_EQ(PatternWord(0), 0u);
    EXPECT_EQ(PatternWord(0xFE), 0xFEFEFEFEu);
}

// Every start alignment and a spread of lengths: the whole range is written,
// the words on either side are not.
TEST(EngineSweep, WriteCoversExactlyTheRange) {
    const size_t lengths[] = {0, 1, 2, 3, 4, 5, 7, 15, 16, 17, 63, 64, 65, 1000, 4099};
    for (size_t offset = 0; offset < 4; ++offset) {
        for (size_t len : lengths) {
            std::vector<uint32_t> buf(len + 16, kGuard);
            uint32_t* begin = buf.data() + 4 + offset;
            WriteSweep(begin, len, kPattern);
            for (size_t i = 0; i < buf.size(); ++i) {
                bool inside = &buf[i] >= begin && &buf[i] < begin + len;
                ASSERT_EQ(buf[i], inside ? kPattern : kGuard) << "offset " << offset << " len " << len << " word " << i;
            }
        }
    }
}

TEST(EngineSweep, VerifyCountsEachBadWordOnce) {
    struct Corruption { size_t word; uint32_t xorMask; };
    struct Case { const char* name; std::vector<Corruption> damage; uint64_t bad; };
    const Case cases[] = {
        {"clean", {}, 0},
        {"one byte of one word", {{500, 0x00FF0000u}}, 1},
        {"all four bytes of one word", {{500, 0xFFFFFFFFu}}, 1},
        {"one bit", {{3, 0x1u}}, 1},
        {"two bytes of neighbouring words", {{700, 0xFF000000u}, {701, 0x000000FFu}}, 2},
        {"first and last word", {{0, 0x10u}, {1026, 0x10u}}, 2},
        {"a run of words", {{100, 1}, {101, 1}, {102, 1}, {103, 1}, {104, 1}, {105, 1}}, 6},
    };
    for (const Case& c : cases) {
        for (size_t offset = 0; offset < 4; ++offset) {
            std::vector<uint32_t> buf(1027 + 4, kPattern);
            uint32_t* begin = buf.data() + offset;
            for (const Corruption& d : c.damage) begin[d.word] ^= d.xorMask;
            // A bad word just outside the range must not be counted.
            if (offset > 0) begin[-1] ^= 0xFFu;
            EXPECT_EQ(VerifySweep(begin, 1027, kPattern), c.bad) << c.name << ", offset " << offset;
        }
    }
}

// Beyond the point where the per-lane counters are folded into 64 bits, bad
// words on both sides of the fold and in the tail are still counted.
TEST(EngineSweep, VerifyAcrossTheCounterFold) {
    const size_t fold = (size_t{1} << 24) * 4;  // words per fold
    const size_t count = fold + 37;
    std::vector<uint32_t> buf(count);
    WriteSweep(buf.data(), count, kPattern);
    EXPECT_EQ(VerifySweep(buf.data(), count, kPattern), 0u);
    buf[fold - 1] = 0;
    buf[fold] = 0;
    buf[count - 1] ^= 0x100u;
    EXPECT_EQ(VerifySweep(buf.data(), count, kPattern), 3u);
    // Everything wrong: the count is the word count, not a wrapped lane.
    EXPECT_EQ(VerifySweep(buf.data(), count, PatternWord(0x30)), count);
}
