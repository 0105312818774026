/*
 * Works on available-memory readings as signed numbers, so a clean that ended with less memory
 * gives a negative figure and not a huge unsigned one.
 */
#include "reclaim/clean_rebound.h"

int64_t TotalFreedBytes(const CleanReport& report) {
    return static_cast<int64_t>(report.after.availPhysBytes) - static_cast<int64_t>(report.before.availPhysBytes);
}

std::optional<int64_t> ReboundBytes(const CleanReport& report, uint64_t availLater) {
    const int64_t freed = TotalFreedBytes(report);
    if (freed <= 0) return std::nullopt;
    const int64_t back = static_cast<int64_t>(report.after.availPhysBytes) - static_cast<int64_t>(availLater);
    if (back < 0) return int64_t{0};
    // Freed 100, 130 taken since: 100 is reported.
    return back > freed ? freed : back;
}
