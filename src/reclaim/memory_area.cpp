/*
 * Keeps the fixed table of areas and derives the lookup by id and the default mask from it.
 */
#include "reclaim/memory_area.h"

const std::vector<AreaInfo>& AllAreas() {
    // The rows must stay in AreaId order, since AreaInfoOf uses the id as index.
    static const std::vector<AreaInfo> areas = {
        {AreaId::WorkingSets, "ws", false, true},
        {AreaId::SystemFileCache, "filecache", true, true},
        {AreaId::ModifiedList, "modified", true, false},
        {AreaId::StandbyList, "standby", true, false},
        {AreaId::LowPriorityStandby, "standby0", true, true},
        {AreaId::CombinedPages, "combined", true, true},
        {AreaId::RegistryCache, "registry", true, true},
        {AreaId::ModifiedFileCache, "volumes", true, false},
    };
    return areas;
}

const AreaInfo& AreaInfoOf(AreaId id) {
    // The id must be a real area: Count is one past the last row.
    return AllAreas()[static_cast<size_t>(id)];
}

AreaMask DefaultAreas() {
    AreaMask m = 0;
    for (const AreaInfo& a : AllAreas())
        if (a.defaultOn) m |= AreaBit(a.id);
    return m;
}
