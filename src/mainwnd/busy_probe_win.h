#pragma once
// Whether the user is busy right now: the shell's notification state and the
// programs on the pause list. A seam, so tests set any state Wine never reports.
#include <windows.h>

#include <string>
#include <vector>

#include "reclaim/busy_state.h"

class IBusyProbe {
public:
    virtual ~IBusyProbe() = default;
    // The shell's QUERY_USER_NOTIFICATION_STATE, or 0 when it cannot say.
    virtual int NotificationState() = 0;
    // Image names of the running processes.
    virtual std::vector<std::u16string> RunningPrograms() = 0;
};

// SHQueryUserNotificationState and a process snapshot.
class CSystemBusyProbe : public IBusyProbe {
public:
    int NotificationState() override;
    std::vector<std::u16string> RunningPrograms() override;
};

// The reason to wait, or none. The process list is walked only when the
// shell reports no busy state and the pause list is not empty.
BusyReason QueryBusy(IBusyProbe& probe, const std::vector<std::u16string>& pauseList);
