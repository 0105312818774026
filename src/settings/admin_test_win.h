#pragma once
// Whether the process has administrator rights, found by trying to write
// where only administrators may. Each answer is asked once and kept in
// AppState (IsAdminCache, IsAdminHkcrCache; -1 until asked).

// May write a value under HKEY_LOCAL_MACHINE (menus, title, info commands).
bool IsAdminHklm();
// May create a key under HKEY_CLASSES_ROOT (installer and uninstaller).
bool IsAdminHkcr();

// The uncached tests behind them; each leaves nothing behind.
bool ProbeAdminHklm();
bool ProbeAdminHkcr();
