#include "engine/repeat_schedule_win.h"

#include <ctime>

#include "engine/repeat_schedule.h"
#include "framework/wstr_win.h"
#include "lang/lang_archive.h"
#include "settings/setting_win.h"

namespace {
constexpr int kTextRepeatIn = 47;
constexpr int kTextHours = 85;
constexpr int kTextHour = 86;
constexpr int kTextMinutes = 87;

std::u16string_view Text(int n) {
    const char16_t* s = LangText(n);
    return s ? std::u16string_view(s) : std::u16string_view();
}
}  // namespace

void FillRepeatCombo(HWND combo) {
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    const std::u16string_view repeatIn = Text(kTextRepeatIn), minutes = Text(kTextMinutes);
    const std::u16string_view hour = Text(kTextHour), hours = Text(kTextHours);
    for (int i = 0; i < kRepeatEntryCount; ++i) {
        std::u16string text = RepeatEntryText(i, repeatIn, minutes, hour, hours);
        SendMessageW(combo, CB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(W(text.c_str())));
    }
    Settings::m_test_lops.Load();
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(Settings::m_test_lops.Value()), 0);
}

bool OnRepeatComboChanged(HWND combo) { return Settings::m_test_lops.StoreComboSelection(combo); }

void ScheduleNextPass() { DueTime().Schedule(static_cast<int64_t>(time(nullptr)), Settings::m_test_lops.Value()); }

bool OnRepeatTimer(const std::function<void()>& startOrCancelPass) {
    if (!DueTime().TakeIfDue(static_cast<int64_t>(time(nullptr)))) return false;
    if (startOrCancelPass) startOrCancelPass();
    return true;
}
