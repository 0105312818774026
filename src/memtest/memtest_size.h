#pragma once
// How much memory a test may take, from the machine's figures: by default
// the available physical memory less 1 GB; never more than the available
// less 256 MB, nor so much that the commit charge comes within 512 MB of its
// limit (the system would start refusing every program's allocations).
#include <cstdint>

struct MemTestRoom {
    uint64_t availPhysBytes = 0;
    uint64_t commitFreeBytes = 0;  // commit limit - commit charge
};

inline constexpr uint64_t kMemTestMiB = uint64_t{1} << 20;

uint64_t MemTestDefaultMB(const MemTestRoom& room);
uint64_t MemTestMaxMB(const MemTestRoom& room);
// A requested size (0: the default) held to 1 MB .. the maximum; 0 when no room.
uint64_t MemTestClampMB(uint64_t requestedMB, const MemTestRoom& room);
