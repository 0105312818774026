#include "engine/sweep.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__SSE2__)

namespace {
// Leading words until p is 16-byte aligned (at most 3), capped at count.
size_t HeadWords(const uint32_t* p, size_t count) {
    size_t mis = (reinterpret_cast<uintptr_t>(p) & 15u) / 4u;
    size_t head = mis ? 4 - mis : 0;
    return head < count ? head : count;
}
}  // namespace

void WriteSweep(uint32_t* words, size_t count, uint32_t pattern) {
    size_t head = HeadWords(words, count);
    for (size_t i = 0; i < head; ++i) words[i] = pattern;
    words += head;
    count -= head;
    const __m128i v = _mm_set1_epi32(static_cast<int>(pattern));
    __m128i* p = reinterpret_cast<__m128i*>(words);
    size_t vecs = count / 4;
    size_t i = 0;
    for (; i + 4 <= vecs; i += 4) {
        _mm_store_si128(p + i, v);
        _mm_store_si128(p + i + 1, v);
        _mm_store_si128(p + i + 2, v);
        _mm_store_si128(p + i + 3, v);
    }
    for (; i < vecs; ++i) _mm_store_si128(p + i, v);
    for (size_t w = vecs * 4; w < count; ++w) words[w] = pattern;
}

uint64_t VerifySweep(const uint32_t* words, size_t count, uint32_t pattern) {
    uint64_t bad = 0;
    size_t head = HeadWords(words, count);
    for (size_t i = 0; i < head; ++i) bad += words[i] != pattern;
    words += head;
    count -= head;
    const __m128i v = _mm_set1_epi32(static_cast<int>(pattern));
    const __m128i* p = reinterpret_cast<const __m128i*>(words);
    size_t vecs = count / 4;
    // Lanes count matching words (a compare gives -1 per match); they are
    // folded into 64 bits before a 32-bit lane could overflow.
    constexpr size_t kFoldVecs = size_t{1} << 24;
    size_t i = 0;
    while (i < vecs) {
        size_t begin = i;
        size_t end = vecs - i > kFoldVecs ? i + kFoldVecs : vecs;
        __m128i a0 = _mm_setzero_si128(), a1 = a0, a2 = a0, a3 = a0;
        for (; i + 4 <= end; i += 4) {
            a0 = _mm_sub_epi32(a0, _mm_cmpeq_epi32(_mm_load_si128(p + i), v));
            a1 = _mm_sub_epi32(a1, _mm_cmpeq_epi32(_mm_load_si128(p + i + 1), v));
            a2 = _mm_sub_epi32(a2, _mm_cmpeq_epi32(_mm_load_si128(p + i + 2), v));
            a3 = _mm_sub_epi32(a3, _mm_cmpeq_epi32(_mm_load_si128(p + i + 3), v));
        }
        for (; i < end; ++i) a0 = _mm_sub_epi32(a0, _mm_cmpeq_epi32(_mm_load_si128(p + i), v));
        // Every lane is at most 2^24 here, so the sum fits in 32 bits.
        __m128i s = _mm_add_epi32(_mm_add_epi32(a0, a1), _mm_add_epi32(a2, a3));
        alignas(16) uint32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), s);
        uint64_t good = uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
        bad += static_cast<uint64_t>(end - begin) * 4 - good;
    }
    for (size_t w = vecs * 4; w < count; ++w) bad += words[w] != pattern;
    return bad;
}

#else

void WriteSweep(uint32_t* words, size_t count, uint32_t pattern) {
    for (size_t i = 0; i < count; ++i) words[i] = pattern;
}

uint64_t VerifySweep(const uint32_t* words, size_t count, uint32_t pattern) {
    uint64_t bad = 0;
    for (size_t i = 0; i < count; ++i) bad += words[i] != pattern;
    return bad;
}

#endif
