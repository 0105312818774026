#pragma once
// The colour schemes on the GUI thread: a window-creation hook that gives
// dialogs, group boxes, check boxes, tab controls and toolbars the scheme's
// colours, the menus' background, and the theme menu.
#include <windows.h>

#include <cstddef>

class CDlgBase;

inline constexpr WORD kCmdThemeMenu = 33337;

// The scheme applied in this process (0 = system colours).
int ActiveTheme();
// Dialog background and text colour of the scheme; the dark ones until a hook sets others.
COLORREF ThemeBackColor();
COLORREF ThemeTextColor();

// Sets the scheme's colours and hooks window creation on this thread (the
// application's module when none is given); the menus follow the scheme even
// when the hook cannot be installed. False when there is no hook.
bool InstallThemeHook(HINSTANCE module, int theme);
// Takes the hook off again and goes back to the system colours (tests only:
// the program keeps its scheme for the life of the process).
void RemoveThemeHook();
// Themed painters alive (each window's goes with the window).
size_t LiveThemePainterCount();

// With a scheme: tells the command bar the theme and gives the menu and its
// submenus the scheme's background; without a menu, the command bar's menu.
void ApplyMenuBackground(HMENU menu = nullptr);

// The popup of caption button 33337: choose a scheme, store it and restart.
void ShowThemeMenu(CDlgBase& dlg);

// One-pixel frame: top and left edge in the first colour, right and bottom in the second.
void Draw3dFrame(HDC dc, int x, int y, int width, int height, COLORREF topLeft, COLORREF bottomRight);

// Switches visual styles off for a window (both theme strings empty); false
// without the system's theme library.
bool SwitchOffVisualStyles(HWND hwnd);

// Subclasses a tab control with the scheme's painter (the creation hook does this).
void ThemeTabControl(HWND tabs);
