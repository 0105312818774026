#pragma once
// The memory test's patterns and sets. Each pattern runs a number of rounds;
// a round writes the whole test area, optionally rewrites it in place, and
// then verifies every word against the value the round should have left.
#include <cstddef>
#include <cstdint>
#include <vector>

enum class MemPattern : uint8_t {
    StuckAddress,
    RandomValue,
    CompareXor,
    CompareSub,
    CompareMul,
    CompareDiv,
    CompareOr,
    CompareAnd,
    SequentialIncrement,
    SolidBits,
    BlockSequential,
    Checkerboard,
    BitSpread,
    BitFlip,
    WalkingOnes,
    WalkingZeros,
    Writes8,
    Writes16,
    BitFade,
};
inline constexpr size_t kMemPatternCount = 19;

enum class MemTestSet : uint8_t { Quick, Standard, Full };

// Display name (the names memtester prints, so results compare line by line).
const char* MemPatternName(MemPattern p);
// Rounds of one pass of the pattern.
unsigned MemPatternRounds(MemPattern p);
// True when a round rewrites the area in place between writing and verifying.
bool MemPatternModifies(MemPattern p);
// True when a round writes and reads whole words only (the streaming patterns
// the bandwidth yardstick is compared with).
bool MemPatternStreams(MemPattern p);
// The patterns of a set, in the order they run.
std::vector<MemPattern> MemTestSetPatterns(MemTestSet set);
const char* MemTestSetName(MemTestSet set);

// The seed of one round, derived from the run's seed so that the printed
// seed replays every value of every pass.
uint64_t MemRoundSeed(uint64_t runSeed, MemPattern p, unsigned pass, unsigned round);
// The value word `index` must hold when the round's verification reads it,
// for a pattern run on its own: a compare pattern that follows random values
// or another compare pattern applies its operation to those instead.
uint64_t MemExpectedWord(MemPattern p, uint64_t runSeed, unsigned pass, unsigned round, size_t index);
