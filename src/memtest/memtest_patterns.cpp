/*
 * Defines the test patterns as tables and pure functions, with no changing state. MemRoundSeed
 * mixes run seed, pattern, pass and round into a round seed, and MemRoundOperand turns that seed
 * and the round number into the word a round is built from. MemExpectedWord chains the two and
 * applies the matching generator, so a word's value can be worked out without running the test.
 * Its switch has to agree with the one that drives the rounds.
 */
#include "memtest/memtest_patterns.h"

#include "memtest/memtest_values.h"

namespace {
// Rows of kInfo are looked up by enumerator value, so they have to follow the order of MemPattern
// exactly.
struct PatternInfo {
    const char* name;
    unsigned rounds;
};
// Rounds per pass as memtester runs them, so one pass is the same work.
constexpr PatternInfo kInfo[kMemPatternCount] = {
    {"Stuck Address", 16},       {"Random Value", 1},  {"Compare XOR", 1},   {"Compare SUB", 1},
    {"Compare MUL", 1},          {"Compare DIV", 1},   {"Compare OR", 1},    {"Compare AND", 1},
    {"Sequential Increment", 1}, {"Solid Bits", 64},   {"Block Sequential", 256},
    {"Checkerboard", 64},        {"Bit Spread", 128},  {"Bit Flip", 512},    {"Walking Ones", 128},
    {"Walking Zeroes", 128},     {"8-bit Writes", 2},  {"16-bit Writes", 2}, {"Bit Fade", 2},
};

// Climbs through the bits and comes back down over 128 rounds: 63 and 64 both give 63, 127 gives
// 0. A round above 127 would wrap around and yield an invalid shift count.
unsigned WalkBit(unsigned round) { return round < 64 ? round : 127 - round; }
}  // namespace

const char* MemPatternName(MemPattern p) { return kInfo[static_cast<size_t>(p)].name; }
unsigned MemPatternRounds(MemPattern p) { return kInfo[static_cast<size_t>(p)].rounds; }

// Holds only while the compare patterns stay contiguous in the enum.
bool MemPatternModifies(MemPattern p) {
    return p >= MemPattern::CompareXor && p <= MemPattern::CompareAnd;
}

bool MemPatternStreams(MemPattern p) {
    switch (p) {
        case MemPattern::SolidBits:
        case MemPattern::BlockSequential:
        case MemPattern::Checkerboard:
        case MemPattern::BitSpread:
        case MemPattern::BitFlip:
        case MemPattern::WalkingOnes:
        case MemPattern::WalkingZeros:
        case MemPattern::StuckAddress:
        case MemPattern::SequentialIncrement:
            return true;
        default:
            return false;
    }
}

std::vector<MemPattern> MemTestSetPatterns(MemTestSet set) {
    if (set == MemTestSet::Quick)
        return {MemPattern::StuckAddress, MemPattern::RandomValue, MemPattern::WalkingOnes,
                MemPattern::WalkingZeros};
    std::vector<MemPattern> all;
    // Standard drops just the last enumerator, BitFade, so a pattern added after it would change
    // which one is left out.
    const size_t last = set == MemTestSet::Full ? kMemPatternCount : kMemPatternCount - 1;
    for (size_t i = 0; i < last; ++i) all.push_back(static_cast<MemPattern>(i));
    return all;
}

const char* MemTestSetName(MemTestSet set) {
    switch (set) {
        case MemTestSet::Quick: return "quick";
        case MemTestSet::Standard: return "standard";
        case MemTestSet::Full: return "full";
    }
    return "";
}

uint64_t MemRoundSeed(uint64_t runSeed, MemPattern p, unsigned pass, unsigned round) {
    // Pattern, pass and round occupy separate bit fields (from bits 48, 20 and 0), so rounds do
    // not share an inner input while the pass stays below 2^28.
    return MemMix(runSeed ^ MemMix((static_cast<uint64_t>(p) << 48) ^ (static_cast<uint64_t>(pass) << 20) ^ round));
}

uint64_t MemRoundOperand(MemPattern p, uint64_t roundSeed, unsigned round) {
    const uint64_t one = 1;
    switch (p) {
        case MemPattern::SolidBits: return (round & 1) ? 0 : ~uint64_t{0};
        case MemPattern::Checkerboard: return (round & 1) ? 0xAAAAAAAAAAAAAAAAull : 0x5555555555555555ull;
        case MemPattern::BlockSequential: return (round & 0xFFu) * 0x0101010101010101ull;
        case MemPattern::BitSpread: {
            const unsigned b = WalkBit(round);
            // Round 0 gives 0b101. From b = 62 the second shift would be 64 or more, which is
            // undefined, so only one bit is set there.
            return (one << b) | (b + 2 < 64 ? one << (b + 2) : 0);
        }
        case MemPattern::BitFlip: {
            // Eight rounds stay on each bit, alternating inverted and plain: round 9 is on bit 1
            // and odd, giving 2.
            const uint64_t q = one << (round / 8);
            return (round % 8) % 2 == 0 ? ~q : q;
        }
        case MemPattern::WalkingOnes: return one << WalkBit(round);
        case MemPattern::WalkingZeros: return ~(one << WalkBit(round));
        case MemPattern::BitFade: return (round & 1) ? ~uint64_t{0} : 0;
        // A small odd divisor: a random 64-bit one leaves quotients of 0 or 1,
        // which test almost no bits.
        case MemPattern::CompareDiv: return (MemMix(roundSeed + 1) & 0xFE) | 3;
        default: return MemMix(roundSeed + 1);
    }
}

uint64_t MemExpectedWord(MemPattern p, uint64_t runSeed, unsigned pass, unsigned round, size_t i) {
    const uint64_t rs = MemRoundSeed(runSeed, p, pass, round);
    const uint64_t q = MemRoundOperand(p, rs, round);
    const RandGen rnd{rs};
    switch (p) {
        case MemPattern::StuckAddress: return AddrGen{round}(i);
        case MemPattern::RandomValue:
        case MemPattern::Writes8:
        case MemPattern::Writes16: return rnd(i);
        case MemPattern::CompareXor: return MemApply(MemOp::Xor, rnd(i), q);
        case MemPattern::CompareSub: return MemApply(MemOp::Sub, rnd(i), q);
        case MemPattern::CompareMul: return MemApply(MemOp::Mul, rnd(i), q);
        case MemPattern::CompareDiv: return MemApply(MemOp::Div, rnd(i), q);
        case MemPattern::CompareOr: return MemApply(MemOp::Or, rnd(i), q);
        case MemPattern::CompareAnd: return MemApply(MemOp::And, rnd(i), q);
        case MemPattern::SequentialIncrement: return IncGen{q}(i);
        case MemPattern::BlockSequential:
        case MemPattern::BitFade: return ConstGen{q}(i);
        default: return AltGen{q}(i);
    }
}
