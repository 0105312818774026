#pragma once
// The inner loops. No call per word: values come from inline generators,
// verification ORs the differences of a block and looks at single words only
// when a block differs. The compiler barrier after each loop keeps the
// optimiser from carrying a written value into the following read.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "memtest/memtest_values.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static_assert(std::endian::native == std::endian::little, "narrow writes assume little-endian words");

#define MEMTEST_BARRIER() asm volatile("" ::: "memory")

// Whole-word writes go out as streaming stores where the processor has them:
// they reach memory without first reading each line into the cache, which
// halves the traffic of a write and puts the values in RAM rather than in
// the cache.
template <class Gen>
void MemFill(uint64_t* p, size_t a, size_t b, Gen g) {
    size_t i = a;
#if defined(__SSE2__)
    if (i < b && (reinterpret_cast<uintptr_t>(p + i) & 15) != 0) {
        p[i] = g(i);
        ++i;
    }
    if constexpr (requires { Gen::kRepeatsEvery4; }) {
        // Same four words over and over: two vectors made once, a whole
        // line per iteration, as fast as the stores go.
        if (i + 4 <= b) {
            const __m128i v0 = _mm_set_epi64x(static_cast<long long>(g(i + 1)), static_cast<long long>(g(i)));
            const __m128i v1 = _mm_set_epi64x(static_cast<long long>(g(i + 3)), static_cast<long long>(g(i + 2)));
            for (; i + 8 <= b; i += 8) {
                _mm_stream_si128(reinterpret_cast<__m128i*>(p + i), v0);
                _mm_stream_si128(reinterpret_cast<__m128i*>(p + i + 2), v1);
                _mm_stream_si128(reinterpret_cast<__m128i*>(p + i + 4), v0);
                _mm_stream_si128(reinterpret_cast<__m128i*>(p + i + 6), v1);
            }
        }
    }
    for (; i + 4 <= b; i += 4) {
        const __m128i v0 = _mm_set_epi64x(static_cast<long long>(g(i + 1)), static_cast<long long>(g(i)));
        const __m128i v1 = _mm_set_epi64x(static_cast<long long>(g(i + 3)), static_cast<long long>(g(i + 2)));
        _mm_stream_si128(reinterpret_cast<__m128i*>(p + i), v0);
        _mm_stream_si128(reinterpret_cast<__m128i*>(p + i + 2), v1);
    }
    for (; i < b; ++i) p[i] = g(i);
    _mm_sfence();
#else
    for (; i + 4 <= b; i += 4) {
        p[i] = g(i);
        p[i + 1] = g(i + 1);
        p[i + 2] = g(i + 2);
        p[i + 3] = g(i + 3);
    }
    for (; i < b; ++i) p[i] = g(i);
#endif
    MEMTEST_BARRIER();
}

// Writes every word through narrow stores (T = uint8_t or uint16_t); volatile
// so that the stores stay that narrow.
template <class T, class Gen>
void MemFillNarrow(uint64_t* p, size_t a, size_t b, Gen g) {
    constexpr unsigned n = sizeof(uint64_t) / sizeof(T);
    volatile T* q = reinterpret_cast<volatile T*>(p);
    for (size_t i = a; i < b; ++i) {
        const uint64_t v = g(i);
        for (unsigned k = 0; k < n; ++k) q[i * n + k] = static_cast<T>(v >> (k * 8 * sizeof(T)));
    }
    MEMTEST_BARRIER();
}

// Applies the step to the words in place: each word read, changed, written.
inline void MemModify(uint64_t* p, size_t a, size_t b, const MemStep& step) {
    if (a < b) step.Apply(p + a, b - a);
    MEMTEST_BARRIER();
}

// Calls bad(index, expected, actual) for every word that differs and writes
// the expected word back, so that a round that starts from these contents
// (the compare patterns) expects exactly what it finds, and one flip is
// reported once.
template <class Gen, class Bad>
void MemVerify(uint64_t* p, size_t a, size_t b, Gen g, Bad&& bad) {
    constexpr size_t kBlock = 64;
    for (size_t i = a; i < b; i += kBlock) {
        const size_t e = std::min(b, i + kBlock);
        uint64_t d0 = 0, d1 = 0;
        size_t j = i;
        for (; j + 2 <= e; j += 2) {
            d0 |= p[j] ^ g(j);
            d1 |= p[j + 1] ^ g(j + 1);
        }
        if (j < e) d0 |= p[j] ^ g(j);
        if ((d0 | d1) == 0) continue;
        for (j = i; j < e; ++j) {
            const uint64_t v = p[j], x = g(j);
            if (v != x) {
                bad(j, x, v);
                p[j] = x;
            }
        }
    }
    MEMTEST_BARRIER();
}

// The same against a chain's words, regenerated a block at a time into a
// buffer that stays in the first-level cache.
template <class Bad>
void MemVerifyChain(uint64_t* p, size_t a, size_t b, const MemChain& chain, Bad&& bad) {
    constexpr size_t kBlock = 64;
    uint64_t x[kBlock];
    for (size_t i = a; i < b; i += kBlock) {
        const size_t n = std::min(b - i, kBlock);
        chain.Expected(i, n, x);
        uint64_t d0 = 0, d1 = 0;
        size_t k = 0;
        for (; k + 2 <= n; k += 2) {
            d0 |= p[i + k] ^ x[k];
            d1 |= p[i + k + 1] ^ x[k + 1];
        }
        if (k < n) d0 |= p[i + k] ^ x[k];
        if ((d0 | d1) == 0) continue;
        for (k = 0; k < n; ++k) {
            const uint64_t v = p[i + k];
            if (v != x[k]) {
                bad(i + k, x[k], v);
                p[i + k] = x[k];
            }
        }
    }
    MEMTEST_BARRIER();
}
