// The theme menu of the caption toolbar: the chosen scheme is stored and the
// program restarts into it.
#include "framework/dlg_base_win.h"
#include "framework/theme_colors.h"
#include "framework/theme_win.h"
#include "framework/wstr_win.h"
#include "lang/lang_archive.h"
#include "settings/ini_settings_win.h"
#include "settings/setting_win.h"

void ShowThemeMenu(CDlgBase& dlg) {
    // 1.
    HMENU popup = CreatePopupMenu();
    if (!popup) return;
    const std::u16string title = LangText(80) + std::u16string(u":");
    AppendMenuW(popup, MF_STRING | MF_GRAYED | MF_DISABLED, 0, W(title.c_str()));
    AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
    const int current = ActiveTheme();
    const int checked = ThemeMenuCheckedEntry(current);
    for (UINT entry = 1; entry <= 3; ++entry)
        AppendMenuW(popup, MF_STRING | (static_cast<int>(entry) == checked ? MF_CHECKED : 0), entry,
                    W(LangText(80 + static_cast<int>(entry))));
    // 2.
    ApplyMenuBackground(popup);
    // 3. The entry comes back as the answer only: 1..3 would read as OK and Cancel.
    POINT pt{};
    GetCursorPos(&pt);
    const UINT chosen = dlg.CmdBar().ChooseFromMenu(popup, pt.x, pt.y, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN);
    DestroyMenu(popup);
    // 4.
    const int theme = ThemeOfMenuEntry(static_cast<int>(chosen));
    if (theme < 0) return;
    if (theme != current) {
        Settings::by_theme.Set(theme);
        CIniSettings::WriteInt(CIniSettings::kProduct, Settings::by_theme.Key(), theme);
    }
    dlg.RestartSelf();
}
