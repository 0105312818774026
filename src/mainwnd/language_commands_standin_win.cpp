/*
 * Ignores both arguments and reports every command as not carried out.
 */
#include "mainwnd/language_commands_standin_win.h"

bool LanguageCommandStandIn(CDlgBase&, WPARAM) { return false; }
