#pragma once
// One class per memory area behind one interface: its name, what it needs,
// and Empty(), which makes the area's system call(s) through ICleanSystem
// and returns the result with the time of our own work.
#include <memory>
#include <string_view>

#include "reclaim/clean_options.h"
#include "reclaim/clean_system.h"
#include "reclaim/memory_area.h"

class IMemoryArea {
public:
    virtual ~IMemoryArea() = default;
    virtual AreaId Id() const = 0;
    virtual AreaResult Empty(ICleanSystem& sys) = 0;

    const AreaInfo& Info() const { return AreaInfoOf(Id()); }
    std::string_view Name() const { return Info().shortName; }
    bool NeedsAdmin() const { return Info().needsAdmin; }
};

// The area's object; the working-set area keeps the options' exclusions,
// foreground rule and batches.
std::unique_ptr<IMemoryArea> MakeArea(AreaId id, const CleanOptions& options);

// A system call's outcome as an area's status and code (time left at 0):
// not exported or "not implemented" -> not supported; refused for rights or a
// privilege the token lacks -> not permitted; other failures keep their code.
AreaResult ResultOf(const SysOutcome& outcome);
