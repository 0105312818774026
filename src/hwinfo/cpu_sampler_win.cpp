#include "hwinfo/cpu_sampler_win.h"

#include "hwinfo/cpu_load_cycle.h"
#include "hwinfo/wmi_query_win.h"

namespace {

class CWindowHost : public ICpuLoadCycleHost {
public:
    CWindowHost(HWND window, const std::atomic<bool>& abandoned) : window_(window), abandoned_(abandoned) {}
    void ObjectRead() override {
        SendMessageW(window_, WM_COMMAND, CCpuLoadSampler::kNotifyCommand, CCpuLoadSampler::kNotifyCommand);
    }
    void Pause() override { Sleep(kCpuLoadPauseMs); }
    bool Abandoned() override { return abandoned_.load(std::memory_order_relaxed); }

private:
    HWND window_;
    const std::atomic<bool>& abandoned_;
};

}  // namespace

CCpuLoadSampler::CCpuLoadSampler() : shared_(std::make_shared<Shared>()) {}

CCpuLoadSampler::~CCpuLoadSampler() {
    shared_->abandoned.store(true, std::memory_order_relaxed);
    if (thread_) CloseHandle(thread_);
}

bool CCpuLoadSampler::Start(HWND window) {
    if (thread_) return false;
    shared_->window = window;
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
    CWindowHost host(state.window, state.abandoned);
    RunCpuLoadCycles(wmi, state.load, host);
    return 0;
}
