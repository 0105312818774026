#include "hwinfo/cpu_load_cycle.h"

void RunCpuLoadCycles(IWmiSource& wmi, std::atomic<int32_t>& load, ICpuLoadCycleHost& host) {
    while (!host.Abandoned()) {
        const bool ran = wmi.ForEach(u"Win32_Processor", [&](IWmiObject& object) {
            int32_t value = 0;
            if (object.Int32(u"LoadPercentage", value) == WmiRead::Present)
                load.store(value, std::memory_order_relaxed);
            if (!host.Abandoned()) host.ObjectRead();
        });
        if (!ran) return;
        host.Pause();
    }
}
