#include "hwinfo/cpu_load_cycle.h"

#include <cmath>

std::optional<int32_t> CpuLoadBetween(const CpuTimes& before, const CpuTimes& after) {
    if (after.idle < before.idle || after.kernel < before.kernel || after.user < before.user) return std::nullopt;
    const uint64_t idle = after.idle - before.idle;
    const uint64_t total = (after.kernel - before.kernel) + (after.user - before.user);
    if (total == 0 || idle > total) return std::nullopt;
    const uint64_t busy = total - idle;
    // In floating point: the sums of many processors' 100 ns ticks since boot
    // would overflow a product in 64 bits.
    return static_cast<int32_t>(std::lround(100.0 * static_cast<double>(busy) / static_cast<double>(total)));
}

void RunCpuLoadCycles(IWmiSource& wmi, std::atomic<int32_t>& load, ICpuLoadCycleHost& host) {
    CpuTimes previous;
    bool havePrevious = host.SystemTimes(previous);
    // Cycles in a row whose objects all lack the property; after enough of
    // them the class has none to give (Wine) and the query stops.
    unsigned withoutProperty = 0;
    size_t objects = 0;
    while (!host.Abandoned()) {
        const uint64_t start = host.NowMs();
        bool serviceLoad = false;
        if (withoutProperty < kCpuLoadProbeCycles) {
            size_t lacking = 0;
            objects = 0;
            const bool ran = wmi.ForEach(u"Win32_Processor", [&](IWmiObject& object) {
                ++objects;
                int32_t value = 0;
                const WmiRead read = object.Int32(u"LoadPercentage", value);
                if (read == WmiRead::Present) {
                    load.store(value, std::memory_order_relaxed);
                    serviceLoad = true;
                }
                if (read == WmiRead::Failed) ++lacking;
                if (!host.Abandoned()) host.ObjectRead();
            });
            if (!ran) return;
            withoutProperty = objects != 0 && lacking == objects ? withoutProperty + 1 : 0;
        } else {
            // The window is told as often as if the objects were still read.
            for (size_t i = 0; i < objects && !host.Abandoned(); ++i) host.ObjectRead();
        }
        CpuTimes now;
        if (host.SystemTimes(now)) {
            if (!serviceLoad && havePrevious)
                if (const std::optional<int32_t> fallback = CpuLoadBetween(previous, now))
                    load.store(*fallback, std::memory_order_relaxed);
            previous = now;
            havePrevious = true;
        }
        const uint64_t took = host.NowMs() - start;
        if (took < kCpuLoadCycleMs) host.Pause(static_cast<unsigned>(kCpuLoadCycleMs - took));
    }
}
