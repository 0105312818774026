#pragma once
// The pass's hot loops: one linear write and one linear verify over a run of
// 32-bit words, no calls per word.
#include <cstddef>
#include <cstdint>

// Writes pattern into words[0..count), ascending.
void WriteSweep(uint32_t* words, size_t count, uint32_t pattern);

// Words of words[0..count) that differ from pattern; a word with any number
// of wrong bytes counts once.
uint64_t VerifySweep(const uint32_t* words, size_t count, uint32_t pattern);

// The instruction sets behind VerifySweep; it takes the best the processor
// has. Tests run each one that is available.
enum class SweepIsa { Baseline, Avx2 };
bool SweepIsaAvailable(SweepIsa isa);
uint64_t VerifySweepWith(SweepIsa isa, const uint32_t* words, size_t count, uint32_t pattern);

// The byte replicated into the four bytes of a word.
constexpr uint32_t PatternWord(uint8_t b) { return 0x01010101u * b; }
