/*
 * Derives megabytes, load shares and digit strings from raw memory figures, without any system
 * call. The load functions share LoadScaled and differ only in scale.
 */
#include "engine/mem_status.h"

#include <charconv>

// The percentage subtracts a truncated free share, so it rounds up: 1 byte free of 3 gives 100 -
// 33 = 67.
PhysMemSnapshot MakePhysMemSnapshot(uint64_t totalPhysBytes, uint64_t availPhysBytes) {
    PhysMemSnapshot s;
    s.TotalMB = static_cast<uint32_t>(totalPhysBytes >> 20);
    s.AvailMB = static_cast<uint32_t>(availPhysBytes >> 20);
    // A failed query leaves the total at 0; no division by it.
    if (totalPhysBytes != 0)
        s.UtilizationPercent = static_cast<uint32_t>(100 - availPhysBytes * 100 / totalPhysBytes);
    return s;
}

uint64_t PagesToKB(uint64_t pages, uint64_t pageSize) {
    return pages * pageSize / 1024;
}

namespace {
// With 4000000 pages in total and 1000000 available the share is 0.75, giving 750 or 75. Available
// above total counts as no load.
int LoadScaled(const MemStatus& s, double scale) {
    if (s.PhysicalTotal == 0) return 0;
    double total = static_cast<double>(s.PhysicalTotal);
    double used = total - static_cast<double>(s.PhysicalAvailable);
    if (used < 0) used = 0;
    return static_cast<int>(used / total * scale);
}
}  // namespace

int PhysicalLoadPerMille(const MemStatus& s) { return LoadScaled(s, 1000.0); }
int PhysicalLoadPercent(const MemStatus& s) { return LoadScaled(s, 100.0); }

uint64_t AvailableBytes(const MemStatus& s) {
    // Widened before multiplying, so a 32-bit size_t cannot wrap above 4 GiB.
    return static_cast<uint64_t>(s.PhysicalAvailable) * static_cast<uint64_t>(s.PageSize);
}

std::u16string DecimalDigits(uint64_t value) {
    // The longest value has 20 characters, so to_chars cannot run out of room; it writes no null,
    // hence the end pointer.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::u16string(buf, r.ptr);
}

std::u16string SignedDecimal(int64_t value) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::u16string(buf, r.ptr);
}
