#pragma once
// The program's notification-area icon: adding and refreshing it, a watchdog
// that puts it back when the shell lost it, hiding a window toward it, and
// bringing a window to the foreground.
#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <string>

#include "app/critical_section_win.h"

class CTrayIcon {
public:
    static constexpr UINT kCallbackMessage = WM_APP + 100;  // 32868
    static constexpr int kTooltipCapacity = 1024;             // characters with the terminator
    static constexpr DWORD kWatchdogPeriodMs = 5000;

    CTrayIcon() = default;
    // Deletes the icon, then ends the watchdog; the watchdog can no longer add it afterwards.
    virtual ~CTrayIcon();
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    // Window that receives the icon's callback messages; precedes every other call.
    void SetOwner(HWND owner);
    // Stores id and tooltip and shows the icon; with startWatchdog (re)starts
    // the watchdog, which then shows it first, so the call does not wait for the shell.
    void AddIcon(UINT iconId, const std::u16string& tooltip, bool startWatchdog);
    // Adds the icon, or modifies it when the shell already has it.
    void RefreshIcon();
    // The icon shown instead of the resource icon, and its tooltip; null
    // goes back to the resource icon. The icon is copied. Only the icon and
    // tip are sent (one shell call); nothing when the icon was never added.
    void SetIconOverride(HICON icon, const std::u16string& tooltip);
    // Only the tooltip (one shell call, no icon).
    void SetTooltip(const std::u16string& tooltip);
    // A balloon (NIF_INFO) without sound; false when the shell refused it.
    bool ShowBalloon(const std::u16string& title, const std::u16string& text);
    // True when the shell still knows the icon.
    bool IconExists();
    // Deletes the icon and stops the watchdog (program end).
    void Remove();

    // How often the watchdog looks; the default is the program's 5 s (tests shorten it).
    void SetWatchdogPeriod(DWORD ms) { watchdogPeriodMs_ = ms; }
    // The shell call behind every icon change (Shell_NotifyIconW); tests put a
    // recording or hanging one in its place.
    using ShellCall = BOOL(WINAPI*)(DWORD message, PNOTIFYICONDATAW data);
    void SetShellCall(ShellCall call) { shellCall_ = call ? call : &Shell_NotifyIconW; }

    HWND Owner() const { return owner_; }
    UINT IconId() const { return iconId_; }
    const wchar_t* Tooltip() const { return tooltip_; }

    // Hides a window, with the minimise animation toward the tray when the system has it on.
    static void HideToTray(HWND window, bool animate);
    // Screen rectangle of the notification area; `rect` stays as passed when
    // the taskbar reports an unknown edge.
    static void TrayRect(RECT* rect);
    // The tray menu: "Program >>" leading to `programPopup` (borrowed), Exit,
    // and the entry that shows the window. Null when it cannot be built.
    static HMENU BuildTrayMenu(HMENU programPopup);
    // Destroys a menu from BuildTrayMenu, leaving the borrowed popup alive.
    static void DestroyTrayMenu(HMENU menu);
    // Brings a window to the foreground even when another process had the last input.
    static void ForceForeground(HWND window);
    // Hide, force to the foreground, show: raises a window also when it was visible behind others.
    static void BringToFront(HWND window);

private:
    static DWORD WINAPI WatchdogMain(void* self);
    void StopWatchdog();
    bool Notify(DWORD message, UINT flags, HICON icon, bool withTip, const NOTIFYICONDATAW* info = nullptr);
    // A copy of the override icon, or the resource icon; the caller destroys it.
    HICON CurrentIcon();

    DWORD watchdogThreadId_ = 0;
    HANDLE watchdogThread_ = nullptr;
    wchar_t tooltip_[kTooltipCapacity] = {};
    UINT iconId_ = 0;
    HICON override_ = nullptr;  // owned; guarded by lock_
    HWND owner_ = nullptr;
    // Set at program end before the icon is deleted. The shell is never called
    // under the lock (a hung notification area would hang the exit with it);
    // whoever added the icon checks the flag again afterwards and deletes it.
    std::atomic<bool> ended_{false};
    HANDLE stopEvent_ = nullptr;
    DWORD watchdogPeriodMs_ = kWatchdogPeriodMs;
    ShellCall shellCall_ = &Shell_NotifyIconW;
    CCriticalSection lock_;  // guards id, tooltip and owner while a call is prepared
};

// The process's one tray icon.
CTrayIcon& TrayIcon();
