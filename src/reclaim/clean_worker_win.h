#pragma once
// A clean on its own worker thread. When it ends, the report reaches the
// window that started it as one posted message, so the GUI thread never
// waits for the system calls:
//
//   kMsgCleanDone  wParam: the CleanOrigin the clean was started with
//                  lParam: CleanReport* allocated with new; the receiver
//                          owns it (the main dialog hands it to
//                          TakeCleanReport, see mainwnd/clean_command_win.h)
//
// When the message cannot be posted the worker frees the report itself.
#include <windows.h>

#include <functional>
#include <memory>

#include "framework/worker_thread_win.h"
#include "reclaim/clean_options.h"
#include "reclaim/clean_system.h"
#include "reclaim/memory_area.h"

inline constexpr UINT kMsgCleanDone = WM_APP + 46;

// Who asked for a clean: the user from the window (menu, tray menu), the
// program itself (the usage trigger) or the global hotkey. Sent as lParam of
// command 46000 and handed back as wParam of kMsgCleanDone.
enum class CleanOrigin : uint32_t { User = 0, Automatic = 1, Hotkey = 2 };

class CCleanWorker : public CWorkerThread {
public:
    // Where the clean's system calls go; the real system when empty.
    using SystemFactory = std::function<std::unique_ptr<ICleanSystem>()>;
    explicit CCleanWorker(SystemFactory factory = {});
    ~CCleanWorker() override;

    // Starts one clean that reports to notify; false while one runs (or no
    // thread could be created).
    bool StartClean(HWND notify, AreaMask areas, const CleanOptions& options, CleanOrigin origin);
    // A clean is under way (its thread exists).
    bool Busy() const { return ThreadHandle() != nullptr; }

protected:
    uint32_t Run() override;

private:
    SystemFactory m_factory;
    HWND m_notify = nullptr;
    AreaMask m_areas = 0;
    CleanOptions m_options;
    CleanOrigin m_origin = CleanOrigin::User;
};
