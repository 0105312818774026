#pragma once
// Value generators of the patterns: small inline functors so that the fill
// and verify loops compile to straight wide loads and stores.
#include <cstddef>
#include <cstdint>

#include "memtest/memtest_patterns.h"

inline uint64_t MemMix(uint64_t x) {
    x ^= x >> 31;
    x *= 0x9E3779B97F4A7C15ull;
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 32;
    return x;
}

// Counter-based random words: any word can be regenerated from the seed.
struct RandGen {
    uint64_t seed;
    uint64_t operator()(size_t i) const {
        uint64_t x = (static_cast<uint64_t>(i) + seed) * 0x9E3779B97F4A7C15ull;
        x ^= x >> 32;
        x *= 0xD6E8FEB86659FD93ull;
        return x ^ (x >> 32);
    }
};
// Even words q, odd words ~q.
struct AltGen {
    uint64_t q;
    uint64_t operator()(size_t i) const { return (i & 1) ? ~q : q; }
};
struct ConstGen {
    uint64_t q;
    uint64_t operator()(size_t) const { return q; }
};
struct IncGen {
    uint64_t q;
    uint64_t operator()(size_t i) const { return q + static_cast<uint64_t>(i); }
};
// Each word its own byte offset, complemented on alternate words and rounds.
struct AddrGen {
    unsigned round;
    uint64_t operator()(size_t i) const {
        const uint64_t off = static_cast<uint64_t>(i) * 8u;
        return ((i + round) & 1) ? ~off : off;
    }
};

enum class MemOp : uint8_t { Xor, Sub, Mul, Div, Or, And };
inline uint64_t MemApply(MemOp op, uint64_t v, uint64_t q) {
    switch (op) {
        case MemOp::Xor: return v ^ q;
        case MemOp::Sub: return v - q;
        case MemOp::Mul: return v * q;
        case MemOp::Div: return v / q;
        case MemOp::Or: return v | q;
        case MemOp::And: return v & q;
    }
    return v;
}
template <MemOp Op>
struct OpGen {
    RandGen rnd;
    uint64_t q;
    uint64_t operator()(size_t i) const { return MemApply(Op, rnd(i), q); }
};

// The round's operand and the single-bit patterns' word.
uint64_t MemRoundOperand(MemPattern p, uint64_t roundSeed, unsigned round);
