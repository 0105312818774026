/*
 * Runs the load cycle on a thread that is not joined: Start gives it a share of the state, and the
 * destructor sets the flag that ends the cycle.
 */
#include "hwinfo/cpu_sampler_win.h"

#include "hwinfo/cpu_load_cycle.h"
#include "hwinfo/cpu_load_host_win.h"
#include "hwinfo/wmi_query_win.h"

CCpuLoadSampler::CCpuLoadSampler() : shared_(std::make_shared<Shared>()) {}

CCpuLoadSampler::~CCpuLoadSampler() {
    shared_->abandoned.store(true, std::memory_order_relaxed);
    if (thread_) CloseHandle(thread_);
}

bool CCpuLoadSampler::Start(HWND window) {
    if (thread_) return false;
    shared_->window = window;
    // The heap copy carries a reference across CreateThread. ThreadMain takes it over; Start
    // deletes it when no thread came up to do so.
    auto* share = new std::shared_ptr<Shared>(shared_);
    thread_ = CreateThread(nullptr, 0, &CCpuLoadSampler::ThreadMain, share, 0, nullptr);
    if (!thread_) delete share;
    return thread_ != nullptr;
}

DWORD WINAPI CCpuLoadSampler::ThreadMain(void* param) {
    const std::unique_ptr<std::shared_ptr<Shared>> share(static_cast<std::shared_ptr<Shared>*>(param));
    Shared& state = **share;
    CWmiQuery wmi(CWmiQuery::Com::OwnMultithread);
    if (!wmi.Connect()) return 0;
    CCpuLoadHost host(state.window, state.abandoned);
    RunCpuLoadCycles(wmi, state.load, host);
    return 0;
}
