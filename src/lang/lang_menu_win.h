#pragma once
// The "Language" popup of the application menu, built from the portable
// item list.
#include <windows.h>

class CLangArchive;

// Appends the popup, labelled text 77, to the top menu. Items are numbered
// when a file of the framework's chief header lies in the working folder.
void BuildLanguageMenu(HMENU top);
// The same for a given archive; returns the popup (null when none was made).
HMENU BuildLanguageMenu(HMENU top, const CLangArchive& archive, bool numbered);

// True when "BaseMain.h" exists in the current working folder.
bool ChiefHeaderInWorkingFolder();
