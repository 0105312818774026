/*
 * Turns a repeat index into an interval and a combo caption, and holds the program-wide due time,
 * which a caller claims through an atomic exchange.
 */
#include "engine/repeat_schedule.h"

int64_t RepeatIntervalSeconds(int repeatIndex) {
    return repeatIndex <= 0 ? 1800 : static_cast<int64_t>(repeatIndex) * 3600;
}

std::u16string RepeatEntryText(int index, std::u16string_view repeatIn, std::u16string_view minutes,
                               std::u16string_view hour, std::u16string_view hours) {
    std::u16string text(repeatIn);
    if (index <= 0) {
        text += u" 30 ";
        text += minutes;
        return text;
    }
    text += u": ";
    for (char c : std::to_string(index)) text.push_back(static_cast<char16_t>(c));
    text += u' ';
    text += index == 1 ? hour : hours;
    return text;
}

bool CRepeatDue::TakeIfDue(int64_t now) {
    int64_t due = m_due.load(std::memory_order_relaxed);
    // A failed exchange reloads due, so the loop ends when the time was meanwhile cleared or moved
    // ahead, and one due time is taken only once.
    while (due != kNoDueTime && now >= due) {
        if (m_due.compare_exchange_weak(due, kNoDueTime, std::memory_order_relaxed)) return true;
    }
    return false;
}

CRepeatDue& DueTime() {
    static CRepeatDue due;
    return due;
}
