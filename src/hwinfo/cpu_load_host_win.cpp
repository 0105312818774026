/*
 * Sends the window one command per processor object and reads the system's processor times, both
 * on the sampler thread that runs the cycle.
 */
#include "hwinfo/cpu_load_host_win.h"

#include "hwinfo/cpu_sampler_win.h"

namespace {

uint64_t Ticks(const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

}  // namespace

// SendMessageW returns after the window has handled the command, so a busy GUI thread holds up the
// cycle.
void CCpuLoadHost::ObjectRead() {
    if (window_)
        SendMessageW(window_, WM_COMMAND, CCpuLoadSampler::kNotifyCommand, CCpuLoadSampler::kNotifyCommand);
}

bool CCpuLoadHost::SystemTimes(CpuTimes& out) {
    FILETIME idle{}, kernel{}, user{};
    if (!GetSystemTimes(&idle, &kernel, &user)) return false;
    out = CpuTimes{Ticks(idle), Ticks(kernel), Ticks(user)};
    return true;
}
