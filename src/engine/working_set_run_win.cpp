/*
 * Supplies the real Windows calls behind a trim run and puts the run on a thread of its own. The
 * start function packs log, system and callback into a heap block, and the new thread takes that
 * block over, writes the report and then calls the callback. Privileges are handled in two ways:
 * EnableProcessPrivilege leaves a privilege switched on, while CPrivilegeScope puts the old state
 * back when it goes out of scope. The standby purge uses the scope, the quota privilege the
 * lasting form.
 */
#include "engine/working_set_run_win.h"

#include <psapi.h>

#include <cstdlib>

#include "engine/mem_status_win.h"
#include "engine/run_log_win.h"
#include "lang/lang_archive.h"

namespace {

// NtSetSystemInformation's memory-list class and its purge command.
constexpr ULONG kSystemMemoryListInformation = 80;
constexpr int kMemoryPurgeStandbyList = 4;
using NtSetSystemInformationFn = LONG(WINAPI*)(ULONG, PVOID, ULONG);

// Travels to the thread as one raw pointer. The system is owned here, the log is only borrowed.
struct RunArgs {
    ILogSink* log;
    std::unique_ptr<IWorkingSetSystem> system;
    std::function<void()> finished;
};

DWORD WINAPI RunThread(void* p) {
    // Ownership is taken first, so the block is freed when the thread function returns.
    std::unique_ptr<RunArgs> args(static_cast<RunArgs*>(p));
    {
        // The inner braces end the locked sink before the callback runs, so the callback is not
        // called while this object still exists.
        CLockedLogSink log(*args->log);
        RunWorkingSetOptimization(*args->system, log, LangText);
    }
    if (args->finished) args->finished();
    return 0;
}

class CTokenHandle {
public:
    CTokenHandle() {
        // A failed open leaves a null handle, which is what callers test and what keeps the
        // destructor from closing anything.
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &m_h)) m_h = nullptr;
    }
    ~CTokenHandle() {
        if (m_h) CloseHandle(m_h);
    }
    CTokenHandle(const CTokenHandle&) = delete;
    CTokenHandle& operator=(const CTokenHandle&) = delete;
    HANDLE Get() const { return m_h; }

private:
    HANDLE m_h = nullptr;
};

}  // namespace

// The privilege stays enabled for the process after the return; the token handle is closed, but
// the token keeps its new state.
bool EnableProcessPrivilege(const wchar_t* name) {
    CTokenHandle token;
    if (!token.Get()) return false;
    TOKEN_PRIVILEGES tp{};
    tp.PrivilegeCount = 1;
    if (!LookupPrivilegeValueW(nullptr, name, &tp.Privileges[0].Luid)) return false;
    tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // The last error is read below even after a successful call, so an older code must not be left
    // standing there.
    SetLastError(ERROR_SUCCESS);
    if (!AdjustTokenPrivileges(token.Get(), FALSE, &tp, sizeof tp, nullptr, nullptr)) return false;
    // Success with ERROR_NOT_ALL_ASSIGNED means the token lacks it.
    return GetLastError() == ERROR_SUCCESS;
}

// Each early return leaves m_enabled false. The token stays open on the later ones, because the
// destructor needs it and closes it.
CPrivilegeScope::CPrivilegeScope(const wchar_t* name) {
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &m_token)) {
        m_token = nullptr;
        return;
    }
    TOKEN_PRIVILEGES tp{};
    tp.PrivilegeCount = 1;
    if (!LookupPrivilegeValueW(nullptr, name, &tp.Privileges[0].Luid)) return;
    tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    DWORD length = 0;
    SetLastError(ERROR_SUCCESS);
    // One privilege is changed, so the single entry in m_previous is room enough for the old
    // state.
    if (!AdjustTokenPrivileges(m_token, FALSE, &tp, sizeof m_previous, &m_previous, &length)) {
        // With the count at zero the destructor has nothing to put back after a failed call.
        m_previous.PrivilegeCount = 0;
        return;
    }
    // Success with ERROR_NOT_ALL_ASSIGNED means the token lacks it.
    m_enabled = GetLastError() == ERROR_SUCCESS;
}

CPrivilegeScope::~CPrivilegeScope() {
    if (!m_token) return;
    // The previous state lists only what the call changed: nothing when the
    // privilege was already enabled.
    if (m_previous.PrivilegeCount > 0) AdjustTokenPrivileges(m_token, FALSE, &m_previous, 0, nullptr, nullptr);
    CloseHandle(m_token);
}

// The function is looked up at run time in the ntdll already loaded, so a system without it gives
// NotAvailable instead of a failed program start.
StandbyPurge PurgeStandbyMemory() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    auto fn = ntdll ? reinterpret_cast<NtSetSystemInformationFn>(
                          reinterpret_cast<void*>(GetProcAddress(ntdll, "NtSetSystemInformation")))
                    : nullptr;
    if (!fn) return StandbyPurge::NotAvailable;
    // Lives until the function returns, so the privilege is on during the call and restored on
    // each way out.
    CPrivilegeScope privilege(L"SeProfileSingleProcessPrivilege");
    if (!privilege.Enabled()) return StandbyPurge::NotPermitted;
    int command = kMemoryPurgeStandbyList;
    const ULONG status = static_cast<ULONG>(fn(kSystemMemoryListInformation, &command, sizeof command));
    // A status is a success when it is not negative as a signed number: 0 gives Purged, while
    // 0xC0000022 is negative and goes on to the comparison below, giving NotPermitted.
    if (static_cast<LONG>(status) >= 0) return StandbyPurge::Purged;
    constexpr ULONG kAccessDenied = 0xC0000022, kPrivilegeNotHeld = 0xC0000061;
    return status == kAccessDenied || status == kPrivilegeNotHeld ? StandbyPurge::NotPermitted
                                                                  : StandbyPurge::NotAvailable;
}

PhysMemSnapshot CSystemWorkingSet::Snapshot() {
    PhysMemSnapshot s;
    QueryPhysMem(s);
    return s;
}

void CSystemWorkingSet::Sleep(uint32_t ms) { ::Sleep(ms); }

// The C runtime keeps its generator per thread, seeded alike in each.
int CSystemWorkingSet::Rand() { return std::rand(); }

void CSystemWorkingSet::EmptyOwnWorkingSet() { EmptyWorkingSet(GetCurrentProcess()); }

bool CSystemWorkingSet::ListProcesses(uint32_t* ids, uint32_t capacityBytes, uint32_t* bytesReturned) {
    static_assert(sizeof(DWORD) == sizeof(uint32_t));
    DWORD returned = 0;
    // A list longer than the buffer is no failure here; the ids that fit are delivered. The
    // caller's byte count is written only on success.
    if (!::EnumProcesses(reinterpret_cast<DWORD*>(ids), capacityBytes, &returned)) return false;
    *bytesReturned = returned;
    return true;
}

void CSystemWorkingSet::TrimProcess(uint32_t processId) {
    // Emptying another process's working set needs both of these rights. Protected processes
    // refuse them, and those are passed over.
    HANDLE h = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_SET_QUOTA, FALSE, processId);
    if (!h) return;
    EmptyWorkingSet(h);
    CloseHandle(h);
}

StandbyPurge CSystemWorkingSet::PurgeStandbyList() { return PurgeStandbyMemory(); }

void CSystemWorkingSet::EnableQuotaPrivilege() { EnableProcessPrivilege(L"SeIncreaseQuotaPrivilege"); }

void CSystemWorkingSet::TrimOwnWorkingSetSize() {
    // The value -1 for both limits asks the system to take out as many pages as it can, not to set
    // a size.
    SetProcessWorkingSetSize(GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
}

// On false no run has started, the callback is not called, and the system object handed in is
// destroyed.
bool StartWorkingSetRun(ILogSink* log, std::unique_ptr<IWorkingSetSystem> system, std::function<void()> finished) {
    if (!log || !system) return false;
    auto* args = new RunArgs{log, std::move(system), std::move(finished)};
    HANDLE h = CreateThread(nullptr, 0, RunThread, args, 0, nullptr);
    if (!h) {
        // No thread took the block over, so it has to be freed here; after a successful start it
        // must not be touched.
        delete args;
        return false;
    }
    CloseHandle(h);  // nobody waits for a run
    return true;
}

void StartWorkingSetRun(ILogSink* log) { StartWorkingSetRun(log, std::make_unique<CSystemWorkingSet>(), nullptr); }
