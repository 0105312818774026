/*
 * Turns two byte counts into a test size in whole MiB; each limit subtracts its reserve and falls
 * to 0 when nothing is left.
 */
#include "memtest/memtest_size.h"

#include <algorithm>

namespace {
uint64_t Less(uint64_t bytes, uint64_t mb) { return bytes > mb * kMemTestMiB ? bytes / kMemTestMiB - mb : 0; }
}  // namespace

uint64_t MemTestMaxMB(const MemTestRoom& room) {
    return std::min(Less(room.availPhysBytes, 256), Less(room.commitFreeBytes, 512));
}

uint64_t MemTestDefaultMB(const MemTestRoom& room) {
    return std::min(Less(room.availPhysBytes, 1024), MemTestMaxMB(room));
}

uint64_t MemTestClampMB(uint64_t requestedMB, const MemTestRoom& room) {
    const uint64_t max = MemTestMaxMB(room);
    if (max == 0) return 0;
    // With 600 MiB available and ample commit, the maximum is 344 but the default 0, hence the
    // floor of 1.
    if (requestedMB == 0) return std::max<uint64_t>(1, MemTestDefaultMB(room));
    return std::clamp<uint64_t>(requestedMB, 1, max);
}
