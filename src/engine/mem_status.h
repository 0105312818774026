#pragma once
// System memory figures and the numbers derived from them.
#include <cstddef>
#include <cstdint>
#include <string>

// One snapshot of the system's performance information, field for field;
// memory counts are in pages.
struct MemStatus {
    uint32_t cb = 0;
    size_t CommitTotal = 0;
    size_t CommitLimit = 0;
    size_t CommitPeak = 0;
    size_t PhysicalTotal = 0;
    size_t PhysicalAvailable = 0;
    size_t SystemCache = 0;
    size_t KernelTotal = 0;
    size_t KernelPaged = 0;
    size_t KernelNonpaged = 0;
    size_t PageSize = 0;
    uint32_t HandleCount = 0;
    uint32_t ProcessCount = 0;
    uint32_t ThreadCount = 0;
};

// The megabyte figures of the working-set report.
struct PhysMemSnapshot {
    uint32_t TotalMB = 0;
    uint32_t AvailMB = 0;
    uint32_t UtilizationPercent = 0;
};

// From the byte counts of the memory-status call.
PhysMemSnapshot MakePhysMemSnapshot(uint64_t totalPhysBytes, uint64_t availPhysBytes);

// pages * pageSize / 1024 in 64 bits, exact above 4 GiB.
uint64_t PagesToKB(uint64_t pages, uint64_t pageSize);

// Used share of physical memory, truncated: 0..1000 and 0..100. A snapshot
// without a total (a failed query) counts as 0.
int PhysicalLoadPerMille(const MemStatus& s);
int PhysicalLoadPercent(const MemStatus& s);

uint64_t AvailableBytes(const MemStatus& s);

// Plain decimal digits, the input of the locale formatter.
std::u16string DecimalDigits(uint64_t value);
// The same with a minus sign for negative values, as "%d" prints them.
std::u16string SignedDecimal(int64_t value);
