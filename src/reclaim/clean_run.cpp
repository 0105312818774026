/*
 * Empties the chosen areas one after another through the given system and collects one row for
 * each, in the order of AllAreas whatever the mask.
 */
#include "reclaim/clean_run.h"

#include "reclaim/memory_areas.h"

CleanReport RunClean(AreaMask areas, const CleanOptions& options, ICleanSystem& sys) {
    CleanReport report;
    report.elevated = sys.Elevated();
    report.before = sys.Figures();
    for (const AreaInfo& info : AllAreas()) {
        if (!(areas & AreaBit(info.id))) continue;
        std::unique_ptr<IMemoryArea> area = MakeArea(info.id, options);
        if (!area) continue;
        CleanRow row;
        row.id = info.id;
        const uint64_t availBefore = sys.AvailableBytes();
        row.result = area->Empty(sys);
        const uint64_t availAfter = sys.AvailableBytes();
        // Signed, because other programs may take memory meanwhile and make a row negative.
        row.freedBytes = static_cast<int64_t>(availAfter) - static_cast<int64_t>(availBefore);
        report.totalMs += row.result.ms;
        report.rows.push_back(row);
    }
    report.after = sys.Figures();
    return report;
}
