#pragma once
// The logon task in the Task Scheduler (ITaskService, root folder), behind a
// small store interface so the on/off rules can be tested without it.
#include <optional>
#include <string>

#include "settings/logon_task_rules.h"

class ITaskStore {
public:
    virtual ~ITaskStore() = default;
    // Creates or replaces the task; true when the scheduler took it.
    virtual bool Register(const std::u16string& name, const LogonTaskDefinition& def) = 0;
    // The registered task's definition; absent when there is none (or it cannot be read).
    virtual std::optional<LogonTaskDefinition> Read(const std::u16string& name) = 0;
    virtual bool Delete(const std::u16string& name) = 0;
};

// The system's Task Scheduler; COM must be up on the calling thread.
class CSystemTaskStore : public ITaskStore {
public:
    bool Register(const std::u16string& name, const LogonTaskDefinition& def) override;
    std::optional<LogonTaskDefinition> Read(const std::u16string& name) override;
    bool Delete(const std::u16string& name) override;
    // The call that refused the last registration (nullptr after a success).
    static const char* FailedStep();
};

// "DOMAIN\user" of the process token; empty when it cannot be read.
std::u16string CurrentUserId();

// This user's task, when it starts the given exe.
bool LogonTaskOn(ITaskStore& store, const std::u16string& exePath, const std::u16string& userId);
// Registers the task for this exe and user; refused while this user's task
// starts another copy.
bool LogonTaskEnable(ITaskStore& store, const std::u16string& exePath, const std::u16string& userId);
// Deletes this user's task only when it starts this exe; a task of another
// copy stays. True when no task of this exe remains.
bool LogonTaskDisable(ITaskStore& store, const std::u16string& exePath, const std::u16string& userId);
