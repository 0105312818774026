#pragma once
// The system's memory figures and the locale's number format.
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/mem_status.h"

// Looks up the performance-information call once; run before any thread
// that queries memory starts. The library stays loaded.
void ResolvePerformanceInfo();

// The performance information; where the call could not be resolved, the
// figures the memory-status call has and zero for the rest.
void QueryMemStatus(MemStatus& out);

// The figures the memory-status call gives, pages of the system page size.
void QueryMemStatusFromGlobalStatus(MemStatus& out);

void QueryPhysMem(PhysMemSnapshot& out);

// A decimal digit string in the user's number format: separators from the
// locale, grouping taken as its leading number (so "3;2;0" groups by threes).
// On failure the digits come back unchanged.
std::u16string FormatNumberLocale(std::u16string_view digits, int numDigits, bool grouped);
// The same under a given locale instead of the user's.
std::u16string FormatNumberForLocale(LCID locale, std::u16string_view digits, int numDigits, bool grouped);

std::u16string FormatUInt64(uint64_t value, int numDigits = 0, bool grouped = true);
