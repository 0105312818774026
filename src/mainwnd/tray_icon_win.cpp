#include "mainwnd/tray_icon_win.h"

CTrayIcon::~CTrayIcon() {}
void CTrayIcon::SetOwner(HWND owner) { owner_ = owner; }
void CTrayIcon::AddIcon(UINT id, const std::u16string&, bool) { iconId_ = id; }
void CTrayIcon::RefreshIcon() {}
bool CTrayIcon::IconExists() { return false; }
void CTrayIcon::Remove() {}
void CTrayIcon::HideToTray(HWND window, bool) { ShowWindow(window, SW_HIDE); }
void CTrayIcon::TrayRect(RECT*) {}
void CTrayIcon::ForceForeground(HWND) {}
void CTrayIcon::BringToFront(HWND window) { ShowWindow(window, SW_SHOW); }
DWORD WINAPI CTrayIcon::WatchdogMain(void*) { return 0; }
void CTrayIcon::StopWatchdog() {}
bool CTrayIcon::Notify(DWORD, UINT, HICON, bool) { return false; }

CTrayIcon& TrayIcon() {
    static CTrayIcon icon;
    return icon;
}
