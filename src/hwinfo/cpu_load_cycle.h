#pragma once
// The processor-load sampler's query cycle, apart from its thread and window
// so it runs in native tests.
#include <atomic>
#include <cstdint>

#include "hwinfo/wmi_source.h"

// What the cycle does between and after objects.
class ICpuLoadCycleHost {
public:
    virtual ~ICpuLoadCycleHost() = default;
    // After each processor object: tell the main window (synchronously).
    virtual void ObjectRead() = 0;
    // Between cycles (20 ms).
    virtual void Pause() = 0;
    // True once nobody reads the load any more; checked before each cycle.
    virtual bool Abandoned() = 0;
};

inline constexpr unsigned kCpuLoadPauseMs = 20;

// Queries Win32_Processor again and again, storing each object's
// "LoadPercentage" into load (the last package of a cycle wins), until the
// query fails or the host is abandoned. A reading without a number leaves the
// load as it was.
void RunCpuLoadCycles(IWmiSource& wmi, std::atomic<int32_t>& load, ICpuLoadCycleHost& host);
