// The memory test against memtester on the same machine in one run: memtester
// over the size for one loop, then our core over the same size and the same
// patterns on 1 thread and on all threads, one line per pattern, and a summary:
//   memtest   threads N   vs-memtester-1t X   speedup-Nt S   bandwidth-share B
// X is memtester's time over ours on one thread, S ours on one thread over ours
// on N, B the N-thread streaming patterns' throughput over a threaded memset +
// read of the same memory. stressapptest's copy throughput is printed beside
// ours for reference. Prints figures; asserts nothing.
//
//   memtest_bench [MiB] [stressapptest seconds]     (default 1024 and 20)
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/sweep_pool.h"
#include "memtest/memtest_run.h"

namespace {

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool OnPath(const char* tool) {
    const std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// memtester's time per pattern, from the moments its output names a pattern
// and says "ok" (or reports a failure) for it. Unbuffered through stdbuf.
std::map<std::string, double> RunMemtester(size_t mib, double& total, bool& locked) {
    std::map<std::string, double> times;
    total = 0;
    locked = false;
    const std::string cmd = std::string(OnPath("stdbuf") ? "stdbuf -o0 " : "") + "memtester " + std::to_string(mib) +
                            "M 1 2>&1";
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return times;
    std::string line, current;
    double started = 0;
    const double t0 = Now();
    for (int c; (c = std::fgetc(f)) != EOF;) {
        if (c == '\n') {
            if (line.find("locked.") != std::string::npos) locked = true;
            if (!current.empty()) times[current] = Now() - started;
            current.clear();
            line.clear();
            continue;
        }
        line.push_back(static_cast<char>(c));
        if (c == ':' && current.empty() && line.size() > 2 && line[0] == ' ') {
            std::string name = line.substr(0, line.size() - 1);
            name.erase(0, name.find_first_not_of(' '));
            name.erase(name.find_last_not_of(' ') + 1);
            if (name.rfind("Loop", 0) != 0) {
                current = name;
                started = Now();
            }
        }
    }
    total = Now() - t0;
    pclose(f);
    return times;
}

struct Ours {
    MemTestResult result;
    double seconds = 0;
};

Ours RunOurs(uint64_t* words, size_t count, unsigned threads) {
    MemTestConfig cfg;
    cfg.set = MemTestSet::Standard;  // memtester's patterns
    cfg.threads = threads;
    cfg.passes = 1;
    CMemTestControl control;
    Ours o;
    const double t0 = Now();
    o.result = RunMemTest(words, count, cfg, control);
    o.seconds = Now() - t0;
    return o;
}

// Threaded memset and read of the area: what the memory system gives these
// threads for a write and a read of every byte. Best of three.
double YardstickBytesPerSecond(uint64_t* words, size_t count, unsigned threads) {
    CSweepPool pool(threads - 1);
    const size_t slice = (size_t{1} << 20) / 8, slices = (count + slice - 1) / slice;
    std::atomic<uint64_t> sink{0};
    double best = 0;
    for (int rep = 0; rep < 3; ++rep) {
        const double t0 = Now();
        pool.RunOnAll([&](unsigned k) {
            const SliceRun r = SlicesOfPart(slices, pool.Parts(), k);
            const size_t a = r.first * slice, b = std::min(count, (r.first + r.count) * slice);
            if (a < b) std::memset(words + a, rep + 1, (b - a) * 8);
        });
        pool.RunOnAll([&](unsigned k) {
            const SliceRun r = SlicesOfPart(slices, pool.Parts(), k);
            const size_t a = r.first * slice, b = std::min(count, (r.first + r.count) * slice);
            uint64_t s0 = 0, s1 = 0;
            for (size_t i = a; i + 1 < b; i += 2) {
                s0 += words[i];
                s1 ^= words[i + 1];
            }
            sink += s0 + s1;
        });
        const double t = Now() - t0;
        best = std::max(best, 2.0 * count * 8 / t);
    }
    return best;
}

// stressapptest's memory copy throughput in MB/s, or 0.
double StressappCopy(size_t mib, unsigned threads, unsigned seconds) {
    const std::string cmd = "stressapptest -s " + std::to_string(seconds) + " -M " + std::to_string(mib) + " -m " +
                            std::to_string(threads) + " 2>&1";
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return 0;
    char buf[1024];
    double mbs = 0;
    while (std::fgets(buf, sizeof buf, f)) {
        const char* p = std::strstr(buf, "Memory Copy:");
        if (!p) continue;
        const char* at = std::strstr(p, " at ");
        if (at) mbs = std::atof(at + 4);
    }
    pclose(f);
    return mbs;
}

double StreamingBytesPerSecond(const MemTestResult& r) {
    uint64_t bytes = 0, ns = 0;
    for (MemPattern p : r.patterns)
        if (MemPatternStreams(p)) {
            bytes += r.perPattern[static_cast<size_t>(p)].bytes;
            ns += r.perPattern[static_cast<size_t>(p)].ns;
        }
    return ns ? bytes * 1e9 / ns : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it is known, also into a log file
    const size_t mib = argc > 1 ? std::max<size_t>(1, std::strtoull(argv[1], nullptr, 10)) : 1024;
    const unsigned stressSeconds = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 20;
    const unsigned n = MemTestThreads(0, std::thread::hardware_concurrency());
    std::printf("memtest_bench: %zu MiB, one loop of memtester's patterns; ours on 1 and %u threads\n", mib, n);

    double mtTotal = 0;
    bool mtLocked = false;
    std::map<std::string, double> mt;
    if (OnPath("memtester")) {
        mt = RunMemtester(mib, mtTotal, mtLocked);
        std::printf("memtester   %.2f s   %s\n", mtTotal, mtLocked ? "locked" : "not locked (run as root)");
    } else {
        std::printf("memtester   not installed (scripts/setup.sh installs it)\n");
    }

    const size_t bytes = mib << 20, count = bytes / 8;
    void* mem = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) {
        std::printf("memtest_bench: cannot map %zu MiB\n", mib);
        return 1;
    }
    const bool locked = mlock(mem, bytes) == 0;
    auto* words = static_cast<uint64_t*>(mem);
    std::memset(words, 0, bytes);  // resident before any timing
    std::printf("ours        %s\n", locked ? "locked" : "not locked");

    const Ours one = RunOurs(words, count, 1);
    const Ours all = RunOurs(words, count, n);
    const double yard = YardstickBytesPerSecond(words, count, n);

    double mtSum = 0, oneSum = 0;
    for (MemPattern p : one.result.patterns) {
        const double t1 = one.result.perPattern[static_cast<size_t>(p)].ns / 1e9;
        const double tn = all.result.perPattern[static_cast<size_t>(p)].ns / 1e9;
        const auto it = mt.find(MemPatternName(p));
        char vs[32] = "n/a";
        if (it != mt.end() && t1 > 0) {
            std::snprintf(vs, sizeof vs, "%.2f", it->second / t1);
            mtSum += it->second;
            oneSum += t1;
        }
        std::printf("%-22s memtester %8.3f s   ours-1t %8.3f s   ours-%ut %8.3f s   vs-memtester-1t %6s   speedup-%ut %6.2f\n",
                    MemPatternName(p), it != mt.end() ? it->second : 0.0, t1, n, tn, vs, n, tn > 0 ? t1 / tn : 0.0);
    }
    const double x = oneSum > 0 ? mtSum / oneSum : 0;
    const double s = all.seconds > 0 ? one.seconds / all.seconds : 0;
    const double stream = StreamingBytesPerSecond(all.result);
    const double b = yard > 0 ? stream / yard : 0;
    const uint64_t errs = one.result.errorCount + all.result.errorCount;
    std::printf("ours        1t %.2f s   %ut %.2f s   errors %llu   streaming %ut %.0f MB/s   yardstick memset+read %.0f MB/s\n",
                one.seconds, n, all.seconds, static_cast<unsigned long long>(errs), n, stream / 1e6, yard / 1e6);
    munmap(mem, bytes);

    if (OnPath("stressapptest") && stressSeconds > 0) {
        // It cannot spread its threads over a very small area.
        const double copy = StressappCopy(std::max<size_t>(mib, 256), n, stressSeconds);
        std::printf("stressapptest copy %u threads %u s   %.0f MB/s   (ours streaming %ut %.0f MB/s)\n", n,
                    stressSeconds, copy, n, stream / 1e6);
    } else {
        std::printf("stressapptest not run\n");
    }
    std::printf("memtest   threads %u   vs-memtester-1t %.2f   speedup-Nt %.2f   bandwidth-share %.2f\n", n, x, s, b);
    return errs ? 2 : 0;
}
