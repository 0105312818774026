#pragma once
// The processor load for the CPU history graph: a thread of its own asks
// WMI for the Win32_Processor objects twice a second and keeps the last
// "LoadPercentage" (or, where WMI reports none, the load measured from the
// system's processor times) in one integer that the GUI reads without a lock.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>

class CCpuLoadSampler {
public:
    // Sent to the window (wParam and lParam) after each processor object;
    // the window claims it and takes no action on it.
    static constexpr UINT kNotifyCommand = 21111;

    CCpuLoadSampler();
    // Does not wait for the thread: a query in progress may take long. The
    // thread keeps its own share of the state and ends after that query.
    ~CCpuLoadSampler();
    CCpuLoadSampler(const CCpuLoadSampler&) = delete;
    CCpuLoadSampler& operator=(const CCpuLoadSampler&) = delete;

    // Once; later calls do nothing. False when the thread could not start.
    bool Start(HWND window);
    // The latest load in percent, 0 until the first reading.
    int32_t Load() const { return shared_->load.load(std::memory_order_relaxed); }

private:
    struct Shared {
        std::atomic<int32_t> load{0};
        std::atomic<bool> abandoned{false};
        HWND window = nullptr;
    };
    static DWORD WINAPI ThreadMain(void* param);

    std::shared_ptr<Shared> shared_;
    HANDLE thread_ = nullptr;
};
