/*
 * Ties the repeat combo, the stored m_test_lops index and the shared due time together. The combo
 * is filled from the setting and a changed selection goes back into it; ScheduleNextPass turns its
 * value into a due time, which OnRepeatTimer later takes to start the next pass.
 */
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
    // A missing text becomes an empty view, because a view must not be built from a null pointer.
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
    // An index outside the list shows no selection; Wine keeps the old one
    // for an out-of-range index, so clear it explicitly.
    const int index = Settings::m_test_lops.Value();
    SendMessageW(combo, CB_SETCURSEL, index >= 0 && index < kRepeatEntryCount ? static_cast<WPARAM>(index) : WPARAM(-1), 0);
}

bool OnRepeatComboChanged(HWND combo) { return Settings::m_test_lops.StoreComboSelection(combo); }

void ScheduleNextPass() { DueTime().Schedule(static_cast<int64_t>(time(nullptr)), Settings::m_test_lops.Value()); }

bool OnRepeatTimer(const std::function<bool()>& startOrCancelPass) {
    // Read before the take, which leaves kNoDueTime behind; Rearm needs the old value.
    const int64_t due = DueTime().Get();
    if (!DueTime().TakeIfDue(static_cast<int64_t>(time(nullptr)))) return false;
    // An empty function skips both the call and the rearm, so the due time stays cleared.
    if (startOrCancelPass && !startOrCancelPass()) DueTime().Rearm(due);
    return true;
}
