#pragma once
// The memory test: runs the patterns of a set over a caller-owned area of
// 64-bit words, on up to 64 threads that each own a run of consecutive
// slices. Cancel and pause are honoured at every slice.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "memtest/memtest_patterns.h"

class IMemFaultSeam;

inline constexpr unsigned kMemTestMaxThreads = 64;
inline constexpr size_t kMemTestDefaultRecords = 1000;

struct MemTestConfig {
    MemTestSet set = MemTestSet::Standard;
    std::vector<MemPattern> patterns;  // when not empty, runs these instead of the set
    unsigned threads = 0;              // 0: one per logical processor; clamped to 1..64
    unsigned passes = 1;               // 0: until cancelled
    bool stopAtFirstError = false;
    uint64_t seed = 0;                 // 0: taken from the clock (the result names it)
    size_t sliceBytes = size_t{1} << 20;
    uint32_t fadeMs = 5 * 60 * 1000;   // bit fade's wait between writing and verifying
    size_t maxRecords = kMemTestDefaultRecords;
    IMemFaultSeam* faults = nullptr;   // tests and benchmark only
    std::function<uint64_t()> nowNs;   // default: the steady clock
    std::function<void()> onThreadStart;
};

// Threads used for a request: 0 means one per logical processor.
unsigned MemTestThreads(unsigned requested, unsigned logicalProcessors);

class CMemTestControl {
public:
    void Cancel();
    void SetPaused(bool paused);
    bool Cancelled() const { return m_cancel.load(std::memory_order_relaxed); }
    bool Paused() const { return m_pause.load(std::memory_order_relaxed); }
    // Blocks while paused; false when cancelled.
    bool WaitWhilePaused();
    // Waits ms (pauses stretch it); false when cancelled first.
    bool Wait(uint32_t ms);

private:
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_pause{false};
    std::mutex m_mutex;
    std::condition_variable m_cv;
};

struct MemTestError {
    uint64_t offset = 0;  // bytes from the start of the test area
    uint64_t expected = 0;
    uint64_t actual = 0;
    uint64_t mask = 0;    // failing bits: expected ^ actual
    MemPattern pattern = MemPattern::StuckAddress;
    unsigned pass = 0;    // 1-based
    unsigned round = 0;
    unsigned thread = 0;  // 0-based
    uint64_t elapsedNs = 0;
};

struct MemPatternStats {
    uint64_t errors = 0;
    uint64_t ns = 0;     // time spent in the pattern over all passes
    uint64_t bytes = 0;  // bytes written and read
    unsigned rounds = 0; // rounds completed
};

// Live figures for a view; written by the runner, read by anyone.
struct MemTestProgress {
    std::atomic<unsigned> pattern{0};
    std::atomic<unsigned> pass{0};
    std::atomic<uint64_t> passBytesDone{0};
    std::atomic<uint64_t> passBytesTotal{0};
    std::atomic<uint64_t> bytesDone{0};
    std::atomic<uint64_t> errors{0};
};

struct MemTestResult {
    uint64_t seed = 0;
    unsigned threads = 0;
    uint64_t areaBytes = 0;
    unsigned passesRequested = 0;
    unsigned passesDone = 0;   // passes that ran every pattern to the end
    bool cancelled = false;
    bool stoppedAtError = false;
    uint64_t errorCount = 0;
    std::vector<MemTestError> errors;  // the first maxRecords, in the order found
    std::array<MemPatternStats, kMemPatternCount> perPattern{};
    std::vector<MemPattern> patterns;
    bool hasFirstError = false;
    uint64_t firstErrorNs = 0;
    uint64_t elapsedNs = 0;
    uint64_t bytesDone = 0;
};

// Runs the test over words[0, count). progress may be null.
MemTestResult RunMemTest(uint64_t* words, size_t count, const MemTestConfig& config, CMemTestControl& control,
                         MemTestProgress* progress = nullptr);
