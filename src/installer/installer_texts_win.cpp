/*
 * Puts the current language's texts on the dialog controls and manages the language combo box.
 * ApplyInstallerTexts can be called again after each language change. FillLanguageBox stores the
 * language index with each entry, and SelectedLanguage reads it back.
 */
#include "installer/installer_texts_win.h"

#include <iterator>

#include "app/app_state.h"
#include "framework/wstr_win.h"
#include "installer/install_rules.h"
#include "lang/lang_archive.h"

namespace {

struct ControlText {
    int control;
    int text;
};

// One table serves both dialogs, so a control missing from the current one is simply skipped.
constexpr ControlText kTexts[] = {
    {1011, 204}, {1128, 202}, {1021, 210}, {1046, 211}, {1131, 212}, {1123, 201}, {1036, 207},
    {1, 201},    {2, 209},    {1040, 205}, {1042, 206}, {1049, 220}, {1125, 200}, {1127, 208},
};

}  // namespace

void ApplyInstallerTexts(HWND dialog) {
    for (const ControlText& t : kTexts) {
        HWND control = GetDlgItem(dialog, t.control);
        if (!control) continue;
        const int text = t.control == IDOK && App().UninstallMode ? 202 : t.text;
        SetWindowTextW(control, W(LangText(text)));
    }
    // Has to follow the loop, which gives this control text 201.
    if (HWND frame = GetDlgItem(dialog, 1123)) SetWindowTextW(frame, L"");
}

void FillLanguageBox(HWND combo, const wchar_t* separator) {
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    CLangArchive& lang = Lang();
    int inserted = 0;
    int selectAt = -1;
    for (int i = 0; i < lang.LanguageCount(); ++i) {
        const char16_t* header = lang.Header(i);
        const std::u16string entry = header ? LanguageListEntry(header, U(separator)) : std::u16string();
        if (entry.empty()) continue;
        // Positions count only the entries made: if language 1 has no header, language 2 lands at
        // position 1 with item data 2.
        const LRESULT pos = SendMessageW(combo, CB_INSERTSTRING, static_cast<WPARAM>(inserted),
                                         reinterpret_cast<LPARAM>(W(entry.c_str())));
        if (pos < 0) continue;
        SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(pos), static_cast<LPARAM>(i));
        if (i == LangIndex()) selectAt = static_cast<int>(pos);
        ++inserted;
    }
    // When the current language has no entry, -1 clears the selection.
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(selectAt), 0);
}

int SelectedLanguage(HWND combo) {
    const LRESULT sel = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (sel == CB_ERR) return -1;
    const LRESULT data = SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0);
    return data == CB_ERR ? -1 : static_cast<int>(data);
}
