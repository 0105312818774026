#pragma once
// Stand-in for the language menu's commands (33000..33200: a language, the
// translation export, loading a translation), until that menu is built:
// they stay unhandled, as the stand-in menu's items always were.
#include <windows.h>

class CDlgBase;

// True when the command was carried out; the stand-in carries out none.
bool LanguageCommandStandIn(CDlgBase& dlg, WPARAM wParam);
