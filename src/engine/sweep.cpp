/*
 * Fills a run of 32-bit words with a pattern and counts the words that differ from it. With SSE2,
 * single words are handled up to an aligned address, then aligned vectors, then the single words
 * left over. Verification screens full 4 KiB chunks and counts exactly in those with a difference
 * and in the remainder. VerifySweep chooses AVX2 where it is available; a build without SSE2 uses
 * plain loops that give the same counts.
 */
#include "engine/sweep.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#if defined(__SSE2__)

namespace {
// Leading words until p is 16-byte aligned (at most 3), capped at count.
size_t HeadWords(const uint32_t* p, size_t count) {
    // A word pointer is 4-byte aligned, so mis is 0 to 3 words. An address 4 bytes past a boundary
    // gives mis 1 and head 3.
    size_t mis = (reinterpret_cast<uintptr_t>(p) & 15u) / 4u;
    size_t head = mis ? 4 - mis : 0;
    // A run that ends before the boundary is all head, which leaves a count of 0 for the vector
    // loops.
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
    // With 23 words after the head, vecs is 5: this loop stores four vectors, the next loop one,
    // and the last writes words 20 to 22.
    for (; i + 4 <= vecs; i += 4) {
        _mm_store_si128(p + i, v);
        _mm_store_si128(p + i + 1, v);
        _mm_store_si128(p + i + 2, v);
        _mm_store_si128(p + i + 3, v);
    }
    for (; i < vecs; ++i) _mm_store_si128(p + i, v);
    for (size_t w = vecs * 4; w < count; ++w) words[w] = pattern;
}

namespace {

// Exact count of the words in one chunk that differ from v.
uint64_t CountBadVecs(const __m128i* p, size_t vecs, __m128i v) {
    // An equal lane compares as all ones, which is -1, so subtracting it adds one to that lane's
    // tally of good words. Callers pass at most 256 vectors, so no lane can overflow.
    __m128i good = _mm_setzero_si128();
    for (size_t i = 0; i < vecs; ++i) good = _mm_sub_epi32(good, _mm_cmpeq_epi32(_mm_load_si128(p + i), v));
    alignas(16) uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), good);
    // For 256 vectors with two bad words the lanes add up to 1022, and 1024 - 1022 gives 2. No
    // vectors give 0.
    return uint64_t{vecs} * 4 - (uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3]);
}

uint64_t VerifySse2(const uint32_t* words, size_t count, uint32_t pattern) {
    uint64_t bad = 0;
    size_t head = HeadWords(words, count);
    for (size_t i = 0; i < head; ++i) bad += words[i] != pattern;
    words += head;
    count -= head;
    const __m128i v = _mm_set1_epi32(static_cast<int>(pattern));
    const __m128i* p = reinterpret_cast<const __m128i*>(words);
    const size_t vecs = count / 4;
    // Bad words are rare: each 4 KiB chunk is first checked as cheaply as a
    // plain read (xor with the pattern, or together), and only a chunk with
    // a difference is counted exactly, while it is still in the cache.
    constexpr size_t kChunkVecs = 256;
    size_t i = 0;
    for (; i + kChunkVecs <= vecs; i += kChunkVecs) {
        const __m128i* c = p + i;
        // Four separate accumulators let the loads of one step proceed without waiting for each
        // other's result.
        __m128i a0 = _mm_setzero_si128(), a1 = a0, a2 = a0, a3 = a0;
        for (size_t k = 0; k < kChunkVecs; k += 4) {
            // Four vectors are one 64-byte cache line, so each step prefetches one line, two
            // chunks (8 KiB) ahead. Near the end this points past the run, which is harmless
            // because a prefetch does not fault.
            _mm_prefetch(reinterpret_cast<const char*>(c + k + 2 * kChunkVecs), _MM_HINT_T0);
            a0 = _mm_or_si128(a0, _mm_xor_si128(_mm_load_si128(c + k), v));
            a1 = _mm_or_si128(a1, _mm_xor_si128(_mm_load_si128(c + k + 1), v));
            a2 = _mm_or_si128(a2, _mm_xor_si128(_mm_load_si128(c + k + 2), v));
            a3 = _mm_or_si128(a3, _mm_xor_si128(_mm_load_si128(c + k + 3), v));
        }
        __m128i any = _mm_or_si128(_mm_or_si128(a0, a1), _mm_or_si128(a2, a3));
        // A differing bit in any vector survives the ors, so the mask is 0xFFFF only when all 1024
        // words match.
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xFFFF)
            bad += CountBadVecs(c, kChunkVecs, v);
    }
    // Fewer than 256 vectors are left here, too few for a chunk, so they are counted exactly
    // without screening.
    bad += CountBadVecs(p + i, vecs - i, v);
    for (size_t w = vecs * 4; w < count; ++w) bad += words[w] != pattern;
    return bad;
}

#if defined(__x86_64__)
// The same with 256-bit loads where the processor has them: the check per
// chunk then costs no more than a plain read of it.
__attribute__((target("avx2"))) uint64_t VerifyAvx2(const uint32_t* words, size_t count, uint32_t pattern) {
    uint64_t bad = 0;
    // Aligned 256-bit loads need a 32-byte boundary: an address 20 bytes past one gives mis 5 and
    // head 3.
    size_t mis = (reinterpret_cast<uintptr_t>(words) & 31u) / 4u;
    size_t head = mis ? 8 - mis : 0;
    if (head > count) head = count;
    for (size_t i = 0; i < head; ++i) bad += words[i] != pattern;
    words += head;
    count -= head;
    const __m256i v = _mm256_set1_epi32(static_cast<int>(pattern));
    const __m256i* p = reinterpret_cast<const __m256i*>(words);
    const size_t vecs = count / 8;
    constexpr size_t kChunkVecs = 128;  // 4 KiB
    size_t i = 0;
    for (; i + kChunkVecs <= vecs; i += kChunkVecs) {
        const __m256i* c = p + i;
        __m256i a0 = _mm256_setzero_si256(), a1 = a0, a2 = a0, a3 = a0;
        // Eight loads per step and no software prefetch: at 256 bits the
        // hardware prefetcher alone keeps up with a plain read, and prefetch
        // instructions measured 8-12 % slower than one.
        for (size_t k = 0; k < kChunkVecs; k += 8) {
            a0 = _mm256_or_si256(a0, _mm256_xor_si256(_mm256_load_si256(c + k), v));
            a1 = _mm256_or_si256(a1, _mm256_xor_si256(_mm256_load_si256(c + k + 1), v));
            a2 = _mm256_or_si256(a2, _mm256_xor_si256(_mm256_load_si256(c + k + 2), v));
            a3 = _mm256_or_si256(a3, _mm256_xor_si256(_mm256_load_si256(c + k + 3), v));
            a0 = _mm256_or_si256(a0, _mm256_xor_si256(_mm256_load_si256(c + k + 4), v));
            a1 = _mm256_or_si256(a1, _mm256_xor_si256(_mm256_load_si256(c + k + 5), v));
            a2 = _mm256_or_si256(a2, _mm256_xor_si256(_mm256_load_si256(c + k + 6), v));
            a3 = _mm256_or_si256(a3, _mm256_xor_si256(_mm256_load_si256(c + k + 7), v));
        }
        __m256i any = _mm256_or_si256(_mm256_or_si256(a0, a1), _mm256_or_si256(a2, a3));
        // The test returns 1 when no bit is set, so its negation means the chunk holds a
        // difference.
        if (!_mm256_testz_si256(any, any))
            bad += CountBadVecs(reinterpret_cast<const __m128i*>(c), kChunkVecs * 2, _mm256_castsi256_si128(v));
    }
    // Each 256-bit vector is counted as two 128-bit ones, at most 254 here. The pattern is the
    // same in every lane, so the lower half of v serves for both.
    bad += CountBadVecs(reinterpret_cast<const __m128i*>(p + i), (vecs - i) * 2, _mm256_castsi256_si128(v));
    for (size_t w = vecs * 8; w < count; ++w) bad += words[w] != pattern;
    return bad;
}
#endif

}  // namespace

bool SweepIsaAvailable(SweepIsa isa) {
#if defined(__x86_64__)
    // The processor is asked once, at the first call.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return isa == SweepIsa::Baseline || avx2;
#else
    return isa == SweepIsa::Baseline;
#endif
}

uint64_t VerifySweepWith(SweepIsa isa, const uint32_t* words, size_t count, uint32_t pattern) {
#if defined(__x86_64__)
    // The caller must have checked SweepIsaAvailable: AVX2 code on a processor without it stops
    // with an illegal instruction. In a 32-bit build the argument has no effect and the SSE2 loop
    // runs.
    if (isa == SweepIsa::Avx2) return VerifyAvx2(words, count, pattern);
#endif
    return VerifySse2(words, count, pattern);
}

uint64_t VerifySweep(const uint32_t* words, size_t count, uint32_t pattern) {
    // Chosen at the first call and kept, so later calls cost only a branch.
    static const SweepIsa best = SweepIsaAvailable(SweepIsa::Avx2) ? SweepIsa::Avx2 : SweepIsa::Baseline;
    return VerifySweepWith(best, words, count, pattern);
}

#else

void WriteSweep(uint32_t* words, size_t count, uint32_t pattern) {
    for (size_t i = 0; i < count; ++i) words[i] = pattern;
}

bool SweepIsaAvailable(SweepIsa isa) { return isa == SweepIsa::Baseline; }

// The instruction set is ignored, as there is just this one loop.
uint64_t VerifySweepWith(SweepIsa, const uint32_t* words, size_t count, uint32_t pattern) {
    uint64_t bad = 0;
    for (size_t i = 0; i < count; ++i) bad += words[i] != pattern;
    return bad;
}

uint64_t VerifySweep(const uint32_t* words, size_t count, uint32_t pattern) {
    return VerifySweepWith(SweepIsa::Baseline, words, count, pattern);
}

#endif
