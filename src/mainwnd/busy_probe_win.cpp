/*
 * Turns the shell's notification state and a process snapshot into one reason to wait. QueryBusy
 * reads both through the IBusyProbe interface, and a busy state from the shell wins over the pause
 * list.
 */
#include "mainwnd/busy_probe_win.h"

#include <shellapi.h>
#include <tlhelp32.h>

#include "framework/wstr_win.h"

int CSystemBusyProbe::NotificationState() {
    QUERY_USER_NOTIFICATION_STATE state{};
    if (FAILED(SHQueryUserNotificationState(&state))) return 0;
    return static_cast<int>(state);
}

std::vector<std::u16string> CSystemBusyProbe::RunningPrograms() {
    std::vector<std::u16string> names;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return names;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless dwSize holds the structure's size beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL ok = Process32FirstW(snap, &entry); ok; ok = Process32NextW(snap, &entry))
        names.emplace_back(U(entry.szExeFile));
    CloseHandle(snap);
    return names;
}

BusyReason QueryBusy(IBusyProbe& probe, const std::vector<std::u16string>& pauseList) {
    switch (probe.NotificationState()) {
    // The 0 of a failed shell query equals no QUNS value, so it falls through to the pause list
    // like an ordinary state.
    case QUNS_BUSY: return {BusyKind::FullScreen, {}};
    case QUNS_RUNNING_D3D_FULL_SCREEN: return {BusyKind::Direct3D, {}};
    case QUNS_PRESENTATION_MODE: return {BusyKind::Presentation, {}};
    default: break;
    }
    if (pauseList.empty()) return {};
    std::u16string listed = FirstListedProgram(pauseList, probe.RunningPrograms());
    if (listed.empty()) return {};
    return {BusyKind::PausedProgram, std::move(listed)};
}
