#pragma once
// When the next optimization pass is due. The pass sets the due time when it
// starts; the main window's timer takes it when it has come.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int64_t kNoDueTime = -1;
inline constexpr int kRepeatEntryCount = 11;  // 30 minutes, then 1 to 10 hours

// 1800 s for an index of 0 or below, index hours otherwise (no upper limit).
int64_t RepeatIntervalSeconds(int repeatIndex);

// Entry `index` (0..10) of the repeat combo: "<repeat in> 30 <minutes>" for
// 0, "<repeat in>: N <hour|hours>" for the rest.
std::u16string RepeatEntryText(int index, std::u16string_view repeatIn, std::u16string_view minutes,
                               std::u16string_view hour, std::u16string_view hours);

// Seconds since 1970 when the next pass starts, or kNoDueTime. Written by the
// pass worker, read and cleared by the GUI thread.
class CRepeatDue {
public:
    int64_t Get() const { return m_due.load(std::memory_order_relaxed); }
    void Clear() { m_due.store(kNoDueTime, std::memory_order_relaxed); }
    // Measured from the start of a pass, not its end.
    void Schedule(int64_t now, int repeatIndex) {
        m_due.store(now + RepeatIntervalSeconds(repeatIndex), std::memory_order_relaxed);
    }
    // Clears the due time and returns true when it has come. The clear happens
    // before the caller starts the next pass, so the new pass's own due time
    // cannot be wiped by it.
    bool TakeIfDue(int64_t now);
    // Puts back a due time that was taken but could not start its pass, so
    // the next check tries again; a due time set meanwhile (by a pass that
    // did start) is kept.
    void Rearm(int64_t due) {
        int64_t none = kNoDueTime;
        m_due.compare_exchange_strong(none, due, std::memory_order_relaxed);
    }

private:
    std::atomic<int64_t> m_due{kNoDueTime};
};

// The program's due time; none until the user starts the first pass.
CRepeatDue& DueTime();
