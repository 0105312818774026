#pragma once
// The repeat combo box 1000 and the repeat check of timer 1.
#include <windows.h>

#include <functional>

// Refills the combo with the eleven intervals in the current language and
// selects the stored "m_test_lops" (entry 1 first, so an index outside the
// list leaves no selection).
void FillRepeatCombo(HWND combo);

// CBN_SELENDOK: writes the selection to the INI file only when it changed.
// Returns true when it wrote.
bool OnRepeatComboChanged(HWND combo);

// Pass start: the next pass is due one interval from now.
void ScheduleNextPass();

// Timer 1: when the due time has come, clears it and runs startOrCancelPass
// (which cancels a pass that is still running). When that refuses (returns
// false: the last pass's thread is still winding down) the due time is put
// back, so the next tick tries again and repetition never stops silently.
// Returns true when it fired.
bool OnRepeatTimer(const std::function<bool()>& startOrCancelPass);
