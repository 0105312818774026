#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/sweep.h"

namespace {
constexpr uint32_t kGuard = 0xA5A5A5A5u;
constexpr uint32_t kPattern = PatternWord(0x29);

std::vector<SweepIsa> AvailableIsas() {
    std::vector<SweepIsa> out;
    for (SweepIsa isa : {SweepIsa::Baseline, SweepIsa::Avx2})
        if (SweepIsaAvailable(isa)) out.push_back(isa);
    return out;
}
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
        {"first and last word", {{0, 0x10u}, {2050, 0x10u}}, 2},
        {"a run of words", {{100, 1}, {101, 1}, {102, 1}, {103, 1}, {104, 1}, {105, 1}}, 6},
        {"either side of a 4 KiB boundary", {{1023, 0x8000u}, {1024, 0x8000u}, {1027, 0x8000u}}, 3},
    };
    for (SweepIsa isa : AvailableIsas())
    for (const Case& c : cases) {
        for (size_t offset = 0; offset < 8; ++offset) {
            std::vector<uint32_t> buf(2051 + 8, kPattern);
            uint32_t* begin = buf.data() + offset;
            for (const Corruption& d : c.damage) begin[d.word] ^= d.xorMask;
            // A bad word just outside the range must not be counted.
            if (offset > 0) begin[-1] ^= 0xFFu;
            EXPECT_EQ(VerifySweepWith(isa, begin, 2051, kPattern), c.bad)
                << c.name << ", offset " << offset << ", isa " << static_cast<int>(isa);
        }
    }
}

// A large range: bad words deep inside and in the tail are counted, and a
// range that is wrong throughout counts every word.
TEST(EngineSweep, VerifyOfALargeRange) {
    const size_t deep = size_t{1} << 22;  // 16 MiB in
    const size_t count = deep + 37;
    std::vector<uint32_t> buf(count);
    WriteSweep(buf.data(), count, kPattern);
    EXPECT_EQ(VerifySweep(buf.data(), count, kPattern), 0u);
    buf[deep - 1] = 0;
    buf[deep] = 0;
    buf[count - 1] ^= 0x100u;
    for (SweepIsa isa : AvailableIsas()) {
        EXPECT_EQ(VerifySweepWith(isa, buf.data(), count, kPattern), 3u);
        // Everything wrong: the count is the word count, not a wrapped lane.
        EXPECT_EQ(VerifySweepWith(isa, buf.data(), count, PatternWord(0x30)), count);
    }
}
