#pragma once
// How much of what a clean freed is in use again a while later: the line
// that tells whether the clean was worth it.
#include <cstdint>
#include <optional>

#include "reclaim/memory_area.h"

inline constexpr uint32_t kReboundDelayMs = 30000;

// Available memory after minus before the whole clean.
int64_t TotalFreedBytes(const CleanReport& report);

// What of the freed memory is taken again when availLater is available:
// after minus later, at least 0 and at most what was freed. nullopt when the
// clean freed nothing (there is nothing to come back).
std::optional<int64_t> ReboundBytes(const CleanReport& report, uint64_t availLater);
