#pragma once
// The shared command handler of the main window's menus, toolbars and tray
// menu: every command the window's own message table leaves arrives here.
#include <windows.h>

class CDlgBase;

// "Auto Update".
inline constexpr WORD kCmdAutoUpdate = 44992;

// True when the command (the whole wParam, notification 0) was carried out.
// Zoom, exit, bring-to-front and the language menu are the framework's own
// and fall through to it; so does every id the command table does not hold.
bool HandleSharedCommand(CDlgBase& dlg, WPARAM wParam, LPARAM lParam);

// Command 1100: autostart on when it is off and off when it is on; the
// flag and the caption toolbar then show whether the Run value exists.
void ToggleAutostart(CDlgBase& dlg);

// Command 33202: the program again, elevated; this instance closes once the
// elevated copy has started and stays when the elevation was refused.
void RestartAsAdmin(CDlgBase& dlg);

// Command 32915: the Info box.
void ShowAbout(HWND owner);
