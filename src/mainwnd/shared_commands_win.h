#pragma once
// The shared command handler of the main window's menus, toolbars and tray
// menu: every command the window's own message table leaves arrives here.
#include <windows.h>

class CDlgBase;

// "Auto Update".
inline constexpr WORD kCmdAutoUpdate = 44992;

// True when the command (the whole wParam, notification 0) was carried out.
// Stand-in: so far it carries out the always-on-top switch; the Windows
// tools, info pages, mail and path commands of the menus follow later and
// are left unhandled until then. Zoom, exit and bring-to-front are the
// framework's own and fall through to it.
bool HandleSharedCommand(CDlgBase& dlg, WPARAM wParam, LPARAM lParam);
