#pragma once
// Texts shared by the installer and uninstaller dialogs.
#include <windows.h>

// Sets every known control's text of dialog 193 or 194 from the language
// archive; the uninstaller's button 1 reads "Uninstall".
void ApplyInstallerTexts(HWND dialog);

// Fills a language combo box with the archive's languages ("English name",
// separator, own name) in archive order and selects the current one. Each
// entry carries its language index as item data.
void FillLanguageBox(HWND combo, const wchar_t* separator);

// The language a combo box entry stands for (entries skip languages without a
// header, so the selection is not the index); -1 when none is selected.
int SelectedLanguage(HWND combo);
