#include "memtest/memtest_memory_win.h"

#include <algorithm>

namespace {

// Not in every SDK this builds with.
constexpr int kProcessPowerThrottling = 4;  // PROCESS_INFORMATION_CLASS
struct PowerThrottlingState {
    ULONG Version;
    ULONG ControlMask;
    ULONG StateMask;
};
constexpr ULONG kThrottlingVersion = 1;
constexpr ULONG kThrottleExecutionSpeed = 0x1;

using SetProcessInformationFn = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);

// Windows 8 and later; absent on older systems (and in some Wine versions).
bool SetThrottling(bool optOut) {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto fn = kernel ? reinterpret_cast<SetProcessInformationFn>(
                           reinterpret_cast<void*>(GetProcAddress(kernel, "SetProcessInformation")))
                     : nullptr;
    if (!fn) return false;
    // Control set and state clear: never throttle. Both clear: the system decides again.
    PowerThrottlingState state{kThrottlingVersion, optOut ? kThrottleExecutionSpeed : 0, 0};
    return fn(GetCurrentProcess(), kProcessPowerThrottling, &state, sizeof(state)) != 0;
}

}  // namespace

MemTestRoom QueryMemTestRoom() {
    MEMORYSTATUSEX ms{};
    ms.dwLength = sizeof(ms);
    MemTestRoom room;
    if (!GlobalMemoryStatusEx(&ms)) return room;
    room.availPhysBytes = ms.ullAvailPhys;
    // What can still be committed; on 32-bit also what the address space can hold.
    room.commitFreeBytes = std::min<uint64_t>(ms.ullAvailPageFile, ms.ullAvailVirtual);
    return room;
}

CMemTestMemory::CMemTestMemory(uint64_t bytes) {
    if (bytes == 0 || bytes > SIZE_MAX) return;
    const size_t size = static_cast<size_t>(bytes) & ~static_cast<size_t>(0xFFFF);
    if (size == 0) return;
    m_base = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!m_base) return;
    m_bytes = size;
    // Room in the working set for the whole area, beside what the process uses.
    if (GetProcessWorkingSetSizeEx(GetCurrentProcess(), &m_oldMin, &m_oldMax, &m_oldFlags)) {
        const SIZE_T margin = 64u << 20;
        const SIZE_T newMin = m_oldMin + size + margin, newMax = std::max(m_oldMax, newMin) + margin;
        m_raisedLimits = SetProcessWorkingSetSizeEx(GetCurrentProcess(), newMin, newMax,
                                                    QUOTA_LIMITS_HARDWS_MIN_DISABLE | QUOTA_LIMITS_HARDWS_MAX_DISABLE) != 0;
    }
    m_locked = VirtualLock(m_base, size) != 0;
}

CMemTestMemory::~CMemTestMemory() {
    if (!m_base) return;
    if (m_locked) VirtualUnlock(m_base, m_bytes);
    VirtualFree(m_base, 0, MEM_RELEASE);
    if (m_raisedLimits) SetProcessWorkingSetSizeEx(GetCurrentProcess(), m_oldMin, m_oldMax, m_oldFlags);
}

CKeepTesting::CKeepTesting() {
    m_previousState = SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    m_unthrottled = SetThrottling(true);
}

CKeepTesting::~CKeepTesting() {
    if (m_unthrottled) SetThrottling(false);
    // The thread's own earlier request, continuous again (usually none at all).
    if (m_previousState)
        SetThreadExecutionState(ES_CONTINUOUS |
                                (m_previousState & (ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED | ES_AWAYMODE_REQUIRED)));
}
