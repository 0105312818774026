#pragma once
// The sampler cycle's Windows side: the main window's notification, the
// tick clock, Sleep and GetSystemTimes.
#include <windows.h>

#include <atomic>

#include "hwinfo/cpu_load_cycle.h"

class CCpuLoadHost : public ICpuLoadCycleHost {
public:
    // window may be null (nobody is told); abandoned must outlive the host.
    CCpuLoadHost(HWND window, const std::atomic<bool>& abandoned) : window_(window), abandoned_(abandoned) {}
    void ObjectRead() override;
    uint64_t NowMs() override { return GetTickCount64(); }
    void Pause(unsigned ms) override { Sleep(ms); }
    bool Abandoned() override { return abandoned_.load(std::memory_order_relaxed); }
    bool SystemTimes(CpuTimes& out) override;

private:
    HWND window_;
    const std::atomic<bool>& abandoned_;
};
