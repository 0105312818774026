#pragma once
// The working-set run on its own detached thread, and the real system calls
// behind it.
#include <windows.h>

#include <functional>
#include <memory>

#include "engine/log_sink.h"
#include "engine/working_set_run.h"

// The system calls of a run on this machine.
class CSystemWorkingSet : public IWorkingSetSystem {
public:
    PhysMemSnapshot Snapshot() override;
    void Sleep(uint32_t ms) override;
    int Rand() override;
    void EmptyOwnWorkingSet() override;
    bool ListProcesses(uint32_t* ids, uint32_t capacityBytes, uint32_t* bytesReturned) override;
    void TrimProcess(uint32_t processId) override;
    StandbyPurge PurgeStandbyList() override;
    void EnableQuotaPrivilege() override;
    void TrimOwnWorkingSetSize() override;
};

// Enables a privilege of the own process token; false when the token does
// not hold it or a call fails.
bool EnableProcessPrivilege(const wchar_t* name);

// Enables a privilege of the own process token for its own lifetime and
// then puts back the state it had before.
class CPrivilegeScope {
public:
    explicit CPrivilegeScope(const wchar_t* name);
    ~CPrivilegeScope();
    CPrivilegeScope(const CPrivilegeScope&) = delete;
    CPrivilegeScope& operator=(const CPrivilegeScope&) = delete;
    // False when the token does not hold the privilege or a call failed.
    bool Enabled() const { return m_enabled; }

private:
    HANDLE m_token = nullptr;
    TOKEN_PRIVILEGES m_previous{};
    bool m_enabled = false;
};

// Empties the standby page list where the system allows it; the privilege it
// needs is back in its old state afterwards.
StandbyPurge PurgeStandbyMemory();

// Starts one run that writes its report to log (under the log lock). The run
// cannot be waited for, cancelled or paused; log must outlive it. When the
// thread cannot be created nothing happens.
void StartWorkingSetRun(ILogSink* log);

// The same with another system and a call at the very end of the run, after
// which the run touches neither log nor system.
bool StartWorkingSetRun(ILogSink* log, std::unique_ptr<IWorkingSetSystem> system, std::function<void()> finished);
