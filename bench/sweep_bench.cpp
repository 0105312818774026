// Throughput of the pass's write and verify sweeps against yardsticks taken
// in the same run, each figure as best / median of the rounds:
//   - single thread, fresh memory: the write sweep against memset;
//   - single thread, warm memory (already touched): the loops' own headroom,
//     apart from the first-touch cost of fresh pages;
//   - the verify against the fastest plain read over a resident block
//     (aligned loads, as the verify itself uses);
//   - N threads: memset of fresh memory, and the pass's own fill + verify of
//     fresh blocks through the helper pool, against the same on one thread.
// Prints figures; asserts nothing.
//
//   sweep_bench [rounds]      (default 3; each round allocates fresh blocks; the
//                              warm rows take four times as many, being short and
//                              the most disturbed by a busy neighbour)
//   MNEMORA_SWEEP_BLOCK_BYTES  block size (default the pass's 1,024,000,000)
//   MNEMORA_SWEEP_BLOCKS       blocks in flight for the pass line (default 2)
//   MNEMORA_SWEEP_HELPERS      helper threads beside the pass thread (default as the pass:
//                              processors - 1, 1..16)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif
#ifdef _WIN32
#include <windows.h>
#endif

#include "engine/block_sweeper.h"
#include "engine/sweep.h"
#include "engine/sweep_pool.h"

namespace {

size_t g_blockBytes = 1024000000;
constexpr uint32_t kPattern = PatternWord(0x29);

size_t EnvSize(const char* name, size_t fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    unsigned long long n = std::strtoull(v, nullptr, 10);
    return n ? static_cast<size_t>(n) : fallback;
}

// Fresh memory from the system each time, the way the pass gets its blocks.
void* AllocFresh() {
#ifdef _WIN32
    return GlobalAlloc(GMEM_FIXED, g_blockBytes);
#else
    return std::malloc(g_blockBytes);  // large requests are fresh mappings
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

// Seconds of the rounds of one figure; printed as GB/s best / median.
struct Figure {
    std::vector<double> s;
    void Add(double v) { s.push_back(v); }
    double Best() const { return *std::min_element(s.begin(), s.end()); }
    double Median() const {
        std::vector<double> t = s;
        std::sort(t.begin(), t.end());
        return t.size() % 2 ? t[t.size() / 2] : (t[t.size() / 2 - 1] + t[t.size() / 2]) / 2;
    }
};
double GBps(double bytes, double s) { return bytes / s / 1e9; }
std::string Rate(const Figure& f, double bytes) {
    char b[64];
    std::snprintf(b, sizeof b, "%6.2f / %6.2f GB/s", GBps(bytes, f.Best()), GBps(bytes, f.Median()));
    return b;
}

volatile uint64_t g_sink;

// Plain reads, no compare, aligned loads: the fastest of these is the
// verify's yardstick. Each reads [p, p + bytes), p aligned to 64.
uint64_t ReadSum64(const void* p, size_t bytes) {
    const uint64_t* w = static_cast<const uint64_t*>(p);
    uint64_t a = 0, b = 0, c = 0, d = 0;
    size_t n = bytes / 8;
    for (size_t i = 0; i + 4 <= n; i += 4) {
        a += w[i];
        b += w[i + 1];
        c += w[i + 2];
        d += w[i + 3];
    }
    return a + b + c + d;
}

#if defined(__SSE2__)
uint64_t ReadOr128(const void* p, size_t bytes) {
    const __m128i* v = static_cast<const __m128i*>(p);
    size_t n = bytes / 16;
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
__attribute__((target("avx2"))) uint64_t ReadOr256(const void* p, size_t bytes) {
    const __m256i* v = static_cast<const __m256i*>(p);
    size_t n = bytes / 32;
    __m256i a = _mm256_setzero_si256(), b = a, c = a, d = a;
    for (size_t i = 0; i + 4 <= n; i += 4) {
        a = _mm256_or_si256(a, _mm256_load_si256(v + i));
        b = _mm256_or_si256(b, _mm256_load_si256(v + i + 1));
        c = _mm256_or_si256(c, _mm256_load_si256(v + i + 2));
        d = _mm256_or_si256(d, _mm256_load_si256(v + i + 3));
    }
    __m256i s = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
    return static_cast<uint64_t>(_mm256_extract_epi64(s, 0) | _mm256_extract_epi64(s, 1) |
                                 _mm256_extract_epi64(s, 2) | _mm256_extract_epi64(s, 3));
}
#endif

// The pass's check points with nothing to wait for.
class CBenchHost : public IPassHost {
public:
    void* AllocBlock(size_t) override { return nullptr; }
    void FreeBlock(void*) override {}
    void QueryMemStatus(MemStatus& out) override { out = MemStatus{}; }
    bool CancelRequested() override { return false; }
    void WaitWhilePaused() override {}
    void ScheduleNextPass() override {}
    void StartWorkingSetRun(ILogSink&) override {}
    int Rand() override { return 41; }
    uint32_t TickMs() override { return 0; }
    std::u16string FormatCount(uint64_t) override { return u""; }
};

// The pass's fill and verify of `blocks` fresh blocks with this many helpers:
// each block allocated and written, then all read back newest first and freed.
struct PassTimes {
    double fill = 0, verify = 0;
    uint64_t bad = 0;
    bool ok = true;
};
PassTimes PassRound(unsigned helpers, size_t blocks) {
    CBenchHost host;
    const size_t words = g_blockBytes / 4;
    CBlockSweeper sweeper(host, helpers, words, PassConfig{}.sliceBytes / 4);
    PassTimes t;
    std::vector<void*> held;
    for (size_t i = 0; i < blocks; ++i) {
        void* p = AllocFresh();
        if (!p) {
            t.ok = false;
            break;
        }
        held.push_back(p);
        t.fill += Seconds([&] { sweeper.Write(static_cast<uint32_t*>(p), kPattern); });
    }
    while (!held.empty()) {
        t.verify += Seconds([&] { sweeper.Verify(static_cast<const uint32_t*>(held.back()), kPattern, t.bad); });
        FreeBlock(held.back());
        held.pop_back();
    }
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    if (rounds < 1) rounds = 1;
    g_blockBytes = EnvSize("MNEMORA_SWEEP_BLOCK_BYTES", g_blockBytes) / 64 * 64;
    const size_t blocks = EnvSize("MNEMORA_SWEEP_BLOCKS", 2);
    const unsigned cpus = std::thread::hardware_concurrency();
    const unsigned helpers =
        static_cast<unsigned>(std::min<size_t>(EnvSize("MNEMORA_SWEEP_HELPERS", DefaultHelperCount(cpus)), 16));
    const size_t words = g_blockBytes / 4;
    const double B = static_cast<double>(g_blockBytes);

    // Single thread, fresh block each time, alternating which goes first.
    Figure writeFresh, memsetFresh;
    for (int r = 0; r < rounds; ++r) {
        for (int k = 0; k < 2; ++k) {
            bool sweepTurn = (r + k) % 2 == 0;
            void* p = AllocFresh();
            if (!p) {
                std::printf("allocation of %zu bytes failed\n", g_blockBytes);
                return 1;
            }
            double s = sweepTurn ? Seconds([&] { WriteSweep(static_cast<uint32_t*>(p), words, kPattern); })
                                 : Seconds([&] { std::memset(p, 0x29, g_blockBytes); });
            g_sink = static_cast<uint8_t*>(p)[g_blockBytes / 2];
            FreeBlock(p);
            (sweepTurn ? writeFresh : memsetFresh).Add(s);
        }
    }

    // One resident block: warm writes, then the reads and the verify.
    void* raw = AllocFresh();
    if (!raw) return 1;
    // The yardstick reads from a 64-byte boundary; the verify gets the same range.
    uint8_t* p = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(raw) + 63) & ~uintptr_t{63});
    const size_t bytes = g_blockBytes - 64;
    WriteSweep(static_cast<uint32_t*>(raw), words, kPattern);
    Figure writeWarm, memsetWarm, verify;
    // Each plain loop keeps its own rounds; the yardstick is the loop with
    // the best time, so the read is not the best of several samples per round
    // against one of the verify's.
    struct ReadLoop {
        const char* name;
        uint64_t (*run)(const void*, size_t);
        Figure f;
    };
    std::vector<ReadLoop> loops{{"sum64", ReadSum64, {}}};
#if defined(__SSE2__)
    loops.push_back({"or128", ReadOr128, {}});
#endif
#if defined(__x86_64__)
    if (SweepIsaAvailable(SweepIsa::Avx2)) loops.push_back({"or256", ReadOr256, {}});
#endif
    uint64_t bad = 0;
    for (int r = 0; r < rounds * 4; ++r) {
        writeWarm.Add(Seconds([&] { WriteSweep(reinterpret_cast<uint32_t*>(p), bytes / 4, kPattern); }));
        memsetWarm.Add(Seconds([&] { std::memset(p, 0x29, bytes); }));
        // The verify goes first in every other round, so neither side always
        // follows the same loop.
        auto verifyOnce = [&] {
            verify.Add(Seconds([&] { bad = VerifySweep(reinterpret_cast<const uint32_t*>(p), bytes / 4, kPattern); }));
        };
        if (r % 2) verifyOnce();
        for (ReadLoop& loop : loops) loop.f.Add(Seconds([&] { g_sink = loop.run(p, bytes); }));
        if (r % 2 == 0) verifyOnce();
    }
    const ReadLoop* fastest = &loops[0];
    for (const ReadLoop& loop : loops)
        if (loop.f.Best() < fastest->f.Best()) fastest = &loop;
    const Figure& read = fastest->f;
    const char* readName = fastest->name;
    FreeBlock(raw);

    // N threads: memset of fresh memory through the same kind of pool, the
    // block cut into equal page-aligned shares (the best a static split does).
    Figure memsetThreads;
    {
        CSweepPool pool(helpers);
        for (int r = 0; r < rounds; ++r) {
            void* q = AllocFresh();
            if (!q) return 1;
            const size_t pages = (g_blockBytes + 4095) / 4096;
            memsetThreads.Add(Seconds([&] {
                pool.RunOnAll([&](unsigned k) {
                    SliceRun run = SlicesOfPart(pages, pool.Parts(), k);
                    size_t at = run.first * 4096;
                    size_t end = std::min(g_blockBytes, (run.first + run.count) * 4096);
                    if (end > at) std::memset(static_cast<uint8_t*>(q) + at, 0x29, end - at);
                });
            }));
            FreeBlock(q);
        }
    }

    // The pass's own fill + verify of fresh blocks: its helpers and the pass
    // thread, against the pass thread alone.
    Figure fillN, verifyN, fill1, verify1, totalN, total1;
    uint64_t passBad = 0;
    for (int r = 0; r < rounds; ++r) {
        for (int k = 0; k < 2; ++k) {
            const bool many = (r + k) % 2 == 0;
            PassTimes t = PassRound(many ? helpers : 0, blocks);
            if (!t.ok) {
                std::printf("allocation of %zu blocks of %zu bytes failed\n", blocks, g_blockBytes);
                return 1;
            }
            passBad += t.bad;
            (many ? fillN : fill1).Add(t.fill);
            (many ? verifyN : verify1).Add(t.verify);
            (many ? totalN : total1).Add(t.fill + t.verify);
        }
    }

    const double PB = B * static_cast<double>(blocks);
    const unsigned threads = helpers + 1;  // the helpers and the pass thread
    std::printf("block %zu bytes, %zu blocks for the pass line, %d rounds (warm rows %d), %u logical processors, "
                "%u helpers + the pass thread\n",
                g_blockBytes, blocks, rounds, rounds * 4, cpus, helpers);
    std::printf("figures: best / median\n");
    std::printf("write  fresh  sweep %s   memset %s   ratio %.3f\n", Rate(writeFresh, B).c_str(),
                Rate(memsetFresh, B).c_str(), memsetFresh.Best() / writeFresh.Best());
    std::printf("write  warm   sweep %s   memset %s   ratio %.3f\n", Rate(writeWarm, bytes).c_str(),
                Rate(memsetWarm, bytes).c_str(), memsetWarm.Best() / writeWarm.Best());
    // Best against best is the goal's figure; on a shared machine one lucky
    // read round moves it, so the medians' ratio is printed beside it.
    std::printf("verify warm   sweep %s   read %-5s %s   ratio %.3f (medians %.3f)   bad words %llu\n",
                Rate(verify, bytes).c_str(), readName, Rate(read, bytes).c_str(), read.Best() / verify.Best(),
                read.Median() / verify.Median(), static_cast<unsigned long long>(bad));
    std::printf("memset fresh  threads %u %s\n", threads, Rate(memsetThreads, B).c_str());
    std::printf("fill   fresh  threads %u %s   vs memset threads %u   ratio %.3f\n", threads, Rate(fillN, PB).c_str(),
                threads, memsetThreads.Best() * static_cast<double>(blocks) / fillN.Best());
    std::printf("verify fresh  threads %u %s   bad words %llu\n", threads, Rate(verifyN, PB).c_str(),
                static_cast<unsigned long long>(passBad));
    std::printf("pass   threads %u   fill %.2f GB/s   verify %.2f GB/s   single-thread fill %.2f GB/s   verify %.2f GB/s   "
                "speedup %.2f\n",
                threads, GBps(PB, fillN.Best()), GBps(PB, verifyN.Best()), GBps(PB, fill1.Best()),
                GBps(PB, verify1.Best()), total1.Best() / totalN.Best());
    return 0;
}
