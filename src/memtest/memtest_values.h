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
    static constexpr bool kRepeatsEvery4 = true;  // g(i + 4) == g(i)
    uint64_t q;
    uint64_t operator()(size_t i) const { return (i & 1) ? ~q : q; }
};
struct ConstGen {
    static constexpr bool kRepeatsEvery4 = true;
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
// Unsigned division by a number fixed for a whole round, as a multiply and
// shifts (round-up method; exact for every dividend). A hardware divide per
// word costs more than the memory traffic of the word.
class MemDivider {
public:
    explicit MemDivider(uint64_t d = 1) : m_d(d) {
#if defined(__SIZEOF_INT128__)
        unsigned l = 0;
        while (l < 64 && (uint64_t{1} << l) < d) ++l;
        const uint64_t top = (l == 64 ? 0 : uint64_t{1} << l) - d;  // 2^l - d, below d
        m_m = static_cast<uint64_t>((static_cast<unsigned __int128>(top) << 64) / d) + 1;
        m_s1 = l ? 1 : 0;
        m_s2 = l ? l - 1 : 0;
#endif
    }
    uint64_t operator()(uint64_t n) const {
#if defined(__SIZEOF_INT128__)
        const uint64_t t = static_cast<uint64_t>((static_cast<unsigned __int128>(m_m) * n) >> 64);
        return (t + ((n - t) >> m_s1)) >> m_s2;
#else
        return n / m_d;
#endif
    }

private:
    uint64_t m_d;
    uint64_t m_m = 0;
    unsigned m_s1 = 0, m_s2 = 0;
};

// One compare round's operation over a block of words, the switch outside
// the loop so that each case is a plain (vectorisable) loop.
struct MemStep {
    MemOp op = MemOp::Xor;
    uint64_t q = 0;
    MemDivider div;
    MemStep() = default;
    MemStep(MemOp o, uint64_t operand) : op(o), q(operand), div(o == MemOp::Div ? operand : 1) {}

    // The operand is copied to a local: through `this` it could alias the
    // words and would be reloaded for each one, which stops vectorisation.
    void Apply(uint64_t* v, size_t n) const {
        const uint64_t x = q;
        switch (op) {
            case MemOp::Xor: for (size_t k = 0; k < n; ++k) v[k] ^= x; break;
            case MemOp::Sub: for (size_t k = 0; k < n; ++k) v[k] -= x; break;
            case MemOp::Mul: for (size_t k = 0; k < n; ++k) v[k] *= x; break;
            case MemOp::Div: {
                const MemDivider d = div;
                for (size_t k = 0; k < n; ++k) v[k] = d(v[k]);
                break;
            }
            case MemOp::Or: for (size_t k = 0; k < n; ++k) v[k] |= x; break;
            case MemOp::And: for (size_t k = 0; k < n; ++k) v[k] &= x; break;
        }
    }
};

// What the area holds after a random fill and the compare rounds since:
// each word regenerated as the random word with every step applied in turn.
struct MemChain {
    static constexpr unsigned kMaxSteps = 8;
    bool valid = false;
    RandGen rnd{0};
    unsigned steps = 0;
    MemStep step[kMaxSteps];

    void Expected(size_t i, size_t n, uint64_t* out) const {
        const RandGen g = rnd;
        for (size_t k = 0; k < n; ++k) out[k] = g(i + k);
        for (unsigned s = 0; s < steps; ++s) step[s].Apply(out, n);
    }
};

// The round's operand and the single-bit patterns' word.
uint64_t MemRoundOperand(MemPattern p, uint64_t roundSeed, unsigned round);
