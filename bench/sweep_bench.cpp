// Throughput of the pass's write and verify sweeps against baselines taken in
// the same run: memset on a fresh block for the write, the fastest plain read
// over a resident block for the verify. Prints figures; asserts nothing.
//
//   sweep_bench [rounds]      (default 3; each round allocates fresh blocks)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#if defined(__SSE2__)
#include <immintrin.h>
#endif
#ifdef _WIN32
#include <windows.h>
#endif

#include "engine/sweep.h"

namespace {

constexpr size_t kBlockBytes = 1024000000;
constexpr size_t kWords = kBlockBytes / sizeof(uint32_t);
constexpr uint32_t kPattern = PatternWord(0x29);

// Fresh memory from the system each time, the way the pass gets its blocks.
void* AllocFresh() {
#ifdef _WIN32
    return GlobalAlloc(GMEM_FIXED, kBlockBytes);
#else
    return std::malloc(kBlockBytes);  // large requests are fresh mappings
#endif
}
void FreeBlock(void* p) {
#ifdef _WIN32
    GlobalFree(p);
#else
    std::free(p);
#endif
}

double Seconds(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double GBps(double s) { return kBlockBytes / s / 1e9; }

volatile uint64_t g_sink;

// Plain reads, no compare: the fastest of these is the verify's yardstick.
uint64_t ReadSum64(const void* p) {
    const uint64_t* w = static_cast<const uint64_t*>(p);
    uint64_t a = 0, b = 0, c = 0, d = 0;
    size_t n = kBlockBytes / 8;
    for (size_t i = 0; i + 4 <= n; i += 4) {
        a += w[i];
        b += w[i + 1];
        c += w[i + 2];
        d += w[i + 3];
    }
    return a + b + c + d;
}

#if defined(__SSE2__)
uint64_t ReadOr128(const void* p) {
    const __m128i* v = static_cast<const __m128i*>(p);
    size_t n = kBlockBytes / 16;
    __m128i a = _mm_setzero_si128(), b = a, c = a, d = a;
    for (size_t i = 0; i + 4 <= n; i += 4) {
        a = _mm_or_si128(a, _mm_load_si128(v + i));
        b = _mm_or_si128(b, _mm_load_si128(v + i + 1));
        c = _mm_or_si128(c, _mm_load_si128(v + i + 2));
        d = _mm_or_si128(d, _mm_load_si128(v + i + 3));
    }
    __m128i s = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
    alignas(16) uint64_t lanes[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), s);
    return lanes[0] | lanes[1];
}
#endif

#if defined(__x86_64__)
__attribute__((target("avx2"))) uint64_t ReadOr256(const void* p) {
    const __m256i* v = static_cast<const __m256i*>(p);
    size_t n = kBlockBytes / 32;
    __m256i a = _mm256_setzero_si256(), b = a, c = a, d = a;
    for (size_t i = 0; i + 4 <= n; i += 4) {
        a = _mm256_or_si256(a, _mm256_loadu_si256(v + i));
        b = _mm256_or_si256(b, _mm256_loadu_si256(v + i + 1));
        c = _mm256_or_si256(c, _mm256_loadu_si256(v + i + 2));
        d = _mm256_or_si256(d, _mm256_loadu_si256(v + i + 3));
    }
    __m256i s = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
    return static_cast<uint64_t>(_mm256_extract_epi64(s, 0) | _mm256_extract_epi64(s, 1) |
                                 _mm256_extract_epi64(s, 2) | _mm256_extract_epi64(s, 3));
}
#endif

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    if (rounds < 1) rounds = 1;

    // Write: fresh block each time, alternating which goes first.
    double bestMemset = 1e30, bestWrite = 1e30;
    for (int r = 0; r < rounds; ++r) {
        for (int k = 0; k < 2; ++k) {
            bool sweepTurn = (r + k) % 2 == 0;
            void* p = AllocFresh();
            if (!p) {
                std::printf("allocation of %zu bytes failed\n", kBlockBytes);
                return 1;
            }
            double s = sweepTurn ? Seconds([&] { WriteSweep(static_cast<uint32_t*>(p), kWords, kPattern); })
                                 : Seconds([&] { std::memset(p, 0x29, kBlockBytes); });
            g_sink = static_cast<uint8_t*>(p)[kBlockBytes / 2];
            FreeBlock(p);
            double& best = sweepTurn ? bestWrite : bestMemset;
            if (s < best) best = s;
        }
    }

    // Verify: one resident block, already written.
    void* p = AllocFresh();
    if (!p) return 1;
    WriteSweep(static_cast<uint32_t*>(p), kWords, kPattern);
    double bestRead = 1e30, bestVerify = 1e30;
    const char* readName = "sum64";
    uint64_t bad = 0;
    for (int r = 0; r < rounds; ++r) {
        double s = Seconds([&] { g_sink = ReadSum64(p); });
        if (s < bestRead) { bestRead = s; readName = "sum64"; }
#if defined(__SSE2__)
        s = Seconds([&] { g_sink = ReadOr128(p); });
        if (s < bestRead) { bestRead = s; readName = "or128"; }
#endif
#if defined(__x86_64__)
        if (SweepIsaAvailable(SweepIsa::Avx2)) {
            s = Seconds([&] { g_sink = ReadOr256(p); });
            if (s < bestRead) { bestRead = s; readName = "or256"; }
        }
#endif
        s = Seconds([&] { bad = VerifySweep(static_cast<const uint32_t*>(p), kWords, kPattern); });
        if (s < bestVerify) bestVerify = s;
    }
    FreeBlock(p);

    std::printf("block %zu bytes, best of %d\n", kBlockBytes, rounds);
    std::printf("write  sweep %7.2f GB/s   memset (fresh)      %7.2f GB/s   ratio %.3f\n", GBps(bestWrite),
                GBps(bestMemset), bestMemset / bestWrite);
    std::printf("verify sweep %7.2f GB/s   read %-5s (resident) %7.2f GB/s   ratio %.3f   bad words %llu\n",
                GBps(bestVerify), readName, GBps(bestRead), bestRead / bestVerify,
                static_cast<unsigned long long>(bad));
    return 0;
}
