/*
 * Builds the Windows popup from the portable item list, in list order, and hangs it under the top
 * menu. The one-argument overload supplies the process-wide archive and the numbering choice.
 */
#include "lang/lang_menu_win.h"

#include "framework/wstr_win.h"
#include "lang/lang_archive.h"
#include "lang/lang_menu.h"

bool ChiefHeaderInWorkingFolder() { return GetFileAttributesA("BaseMain.h") != INVALID_FILE_ATTRIBUTES; }

HMENU BuildLanguageMenu(HMENU top, const CLangArchive& archive, bool numbered) {
    HMENU popup = CreatePopupMenu();
    if (!popup) return nullptr;
    using Kind = LanguageMenuItem::Kind;
    for (const LanguageMenuItem& item : LanguageMenuItems(archive, numbered)) {
        switch (item.kind) {
        case Kind::Language:
            AppendMenuW(popup, MF_STRING | (item.current ? MF_CHECKED : MF_UNCHECKED), item.id, W(item.text.c_str()));
            // FALSE makes the call look the item up by command id, so the item must already be in
            // the popup.
            if (item.current) SetMenuDefaultItem(popup, item.id, FALSE);
            break;
        case Kind::ColumnBreak:
            AppendMenuW(popup, MF_SEPARATOR | MF_MENUBREAK | MF_MENUBARBREAK | MF_RIGHTJUSTIFY, 0, nullptr);
            break;
        case Kind::Separator: AppendMenuW(popup, MF_SEPARATOR, 0, nullptr); break;
        case Kind::Command: AppendMenuW(popup, MF_STRING, item.id, W(item.text.c_str())); break;
        }
    }
    // Once attached, the popup is destroyed along with the top menu, so the returned handle is for
    // use, not for freeing.
    AppendMenuW(top, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), W(archive.Text(kTextLanguageMenu)));
    return popup;
}

void BuildLanguageMenu(HMENU top) { BuildLanguageMenu(top, Lang(), ChiefHeaderInWorkingFolder()); }
