#pragma once
// The processor-load sampler's query cycle, apart from its thread and window
// so it runs in native tests.
#include <atomic>
#include <cstdint>
#include <optional>

#include "hwinfo/wmi_source.h"

// The system's processor times since boot, summed over all processors, in
// any one unit (100 ns on Windows). Kernel time includes idle time.
struct CpuTimes {
    uint64_t idle = 0;
    uint64_t kernel = 0;
    uint64_t user = 0;
};

// The busy share in percent (0..100, rounded) between two readings; nullopt
// when no processor time passed or the counters went backwards.
std::optional<int32_t> CpuLoadBetween(const CpuTimes& before, const CpuTimes& after);

// What the cycle does between and after objects.
class ICpuLoadCycleHost {
public:
    virtual ~ICpuLoadCycleHost() = default;
    // After each processor object: tell the main window (synchronously).
    virtual void ObjectRead() = 0;
    // A steady clock in milliseconds.
    virtual uint64_t NowMs() = 0;
    // Between cycles: the rest of the cycle's period.
    virtual void Pause(unsigned ms) = 0;
    // True once nobody reads the load any more; checked before each cycle.
    virtual bool Abandoned() = 0;
    // The system's processor times now; false when they cannot be read.
    virtual bool SystemTimes(CpuTimes& out) = 0;
};

// One cycle starts at most this often: the graphs take one sample per period.
inline constexpr unsigned kCpuLoadCycleMs = 500;

// Cycles in a row in which every processor object failed to give the
// "LoadPercentage" property at all, after which the query is not run again.
inline constexpr unsigned kCpuLoadProbeCycles = 3;

// Queries Win32_Processor again and again, storing each object's
// "LoadPercentage" into load (the last package of a cycle wins), until the
// query fails or the host is abandoned. A cycle whose objects carry no load
// (or that finds no object) takes the load from the system's processor times
// since the previous cycle instead; where the service reports a load, the
// figure stays the service's. Where the objects have no such property in
// kCpuLoadProbeCycles cycles in a row (Wine's have none), later cycles skip
// the query, take the load from the processor times alone and still tell the
// host once per object of the last query. A cycle that took less than the
// period pauses for the rest of it.
void RunCpuLoadCycles(IWmiSource& wmi, std::atomic<int32_t>& load, ICpuLoadCycleHost& host);
