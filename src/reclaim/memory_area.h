#pragma once
// The memory areas a clean can empty, as data shared by the window's menu,
// its run-log report, the command line and the event log. Portable: the
// Windows calls behind each area live in the *_win files.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class AreaId : int {
    WorkingSets = 0,     // every process it may open
    SystemFileCache,     // SetSystemFileCacheSize(-1, -1)
    ModifiedList,        // MemoryFlushModifiedList
    StandbyList,         // MemoryPurgeStandbyList
    LowPriorityStandby,  // MemoryPurgeLowPriorityStandbyList
    CombinedPages,       // SystemCombinePhysicalMemoryInformation
    RegistryCache,       // SystemRegistryReconciliationInformation
    ModifiedFileCache,   // FlushFileBuffers on each fixed volume
    Count
};
inline constexpr int kAreaCount = static_cast<int>(AreaId::Count);

// One bit per area, bit n for AreaId n.
using AreaMask = uint32_t;
inline constexpr AreaMask AreaBit(AreaId id) { return AreaMask{1} << static_cast<int>(id); }
inline constexpr AreaMask kAllAreas = (AreaMask{1} << kAreaCount) - 1;

enum class AreaStatus {
    Done,
    NotPermitted,  // refused for lack of rights
    NotSupported,  // the system does not export or implement the call
    Failed,        // another failure; code holds the status or error
};

struct AreaResult {
    AreaStatus status = AreaStatus::Failed;
    uint32_t code = 0;  // NTSTATUS or Win32 error for Failed; 0 otherwise
    double ms = 0;      // time of the call(s), our own work only
    // Working sets: processes trimmed and left alone (foreground, excluded).
    // Modified file cache: volumes flushed and volumes that refused.
    uint32_t items = 0;
    uint32_t skipped = 0;
};

struct AreaInfo {
    AreaId id;
    std::string_view shortName;  // command-line name, e.g. "ws", "standby0"
    bool needsAdmin;
    bool defaultOn;  // part of the default choice (the set that causes no stutter)
};

// Every area in AreaId order.
const std::vector<AreaInfo>& AllAreas();
const AreaInfo& AreaInfoOf(AreaId id);

// The default choice: working sets, system file cache, low-priority standby,
// registry cache and combined page list.
AreaMask DefaultAreas();

// The memory lists' sizes where the system reports them.
struct MemoryListSizes {
    bool reported = false;
    uint64_t standbyBytes = 0;
    uint64_t modifiedBytes = 0;
    uint64_t freeBytes = 0;  // free and zeroed pages together
};

struct CleanFigures {
    uint64_t totalPhysBytes = 0;
    uint64_t availPhysBytes = 0;
    MemoryListSizes lists;
};

// One chosen area's outcome; freedBytes is the difference of available memory
// across its call (negative when memory was taken meanwhile).
struct CleanRow {
    AreaId id = AreaId::WorkingSets;
    AreaResult result;
    int64_t freedBytes = 0;
};

struct CleanReport {
    CleanFigures before;
    CleanFigures after;
    std::vector<CleanRow> rows;  // in AreaId order, chosen areas only
    bool elevated = false;
    double totalMs = 0;
    // Bytes of what was freed that are in use again 30 s later, once measured.
    std::optional<int64_t> reboundBytes;
};
