/*
 * Empties the memory areas through ICleanSystem and reports each outcome in one common form.
 * MakeArea picks the object for an id, its Empty does the work and takes the time, and ResultOf
 * turns a system outcome into a status. Areas that need a single call share a template and supply
 * just that call; the volume and working-set areas loop and count their items. No object keeps
 * results between two runs.
 */
#include "reclaim/memory_areas.h"

namespace {

constexpr uint32_t kStatusNotImplemented = 0xC0000002;
constexpr uint32_t kStatusInvalidInfoClass = 0xC0000003;
constexpr uint32_t kStatusAccessDenied = 0xC0000022;
constexpr uint32_t kStatusPrivilegeNotHeld = 0xC0000061;
constexpr uint32_t kStatusNotSupported = 0xC00000BB;

// Win32 codes and NTSTATUS values are separate number ranges: 5 is a refusal here but would count
// as success as an NTSTATUS. ResultOf therefore tests each set only under its own kind.
constexpr uint32_t kErrorInvalidFunction = 1;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorNotSupported = 50;
constexpr uint32_t kErrorCallNotImplemented = 120;
constexpr uint32_t kErrorPrivilegeNotHeld = 1314;

// Leaves ms, items and skipped at 0; the caller fills in those that apply.
AreaResult Status(AreaStatus s, uint32_t code = 0) {
    AreaResult r;
    r.status = s;
    r.code = code;
    return r;
}

// An area that is one system call.
template <AreaId kId>
class CSingleCallArea : public IMemoryArea {
public:
    AreaId Id() const override { return kId; }
    AreaResult Empty(ICleanSystem& sys) override {
        const double start = sys.NowMs();
        AreaResult r = ResultOf(Call(sys));
        // Set after ResultOf, which returns a fresh result with the time at 0. A failed call is
        // timed as well.
        r.ms = sys.NowMs() - start;
        return r;
    }

protected:
    virtual SysOutcome Call(ICleanSystem& sys) = 0;
};

class CSystemFileCacheArea : public CSingleCallArea<AreaId::SystemFileCache> {
    SysOutcome Call(ICleanSystem& sys) override { return sys.FlushSystemFileCache(); }
};

class CModifiedListArea : public CSingleCallArea<AreaId::ModifiedList> {
    SysOutcome Call(ICleanSystem& sys) override { return sys.SetMemoryList(MemoryListCommand::FlushModifiedList); }
};

class CStandbyListArea : public CSingleCallArea<AreaId::StandbyList> {
    SysOutcome Call(ICleanSystem& sys) override { return sys.SetMemoryList(MemoryListCommand::PurgeStandbyList); }
};

class CLowPriorityStandbyArea : public CSingleCallArea<AreaId::LowPriorityStandby> {
    SysOutcome Call(ICleanSystem& sys) override {
        return sys.SetMemoryList(MemoryListCommand::PurgeLowPriorityStandbyList);
    }
};

class CCombinedPagesArea : public CSingleCallArea<AreaId::CombinedPages> {
    SysOutcome Call(ICleanSystem& sys) override { return sys.CombinePhysicalMemory(); }
};

class CRegistryCacheArea : public CSingleCallArea<AreaId::RegistryCache> {
    SysOutcome Call(ICleanSystem& sys) override { return sys.ReconcileRegistry(); }
};

// Every fixed volume in turn; done when at least one was flushed.
class CModifiedFileCacheArea : public IMemoryArea {
public:
    AreaId Id() const override { return AreaId::ModifiedFileCache; }
    AreaResult Empty(ICleanSystem& sys) override {
        const double start = sys.NowMs();
        // Without any fixed volume nothing is refused, so this start value stands and the area
        // reports Done with 0 items.
        AreaResult first = Status(AreaStatus::Done);
        uint32_t flushed = 0, refused = 0;
        for (char16_t letter : sys.FixedVolumes()) {
            const AreaResult r = ResultOf(sys.FlushVolume(letter));
            if (r.status == AreaStatus::Done) {
                ++flushed;
            } else {
                // Only the first refusal keeps its status and code; later ones just raise the
                // count.
                if (refused++ == 0) first = r;
            }
        }
        // With one volume flushed and one refused the result is Done, items 1, skipped 1. With
        // both refused it carries the status and code of the first.
        AreaResult r = flushed > 0 ? Status(AreaStatus::Done) : first;
        r.items = flushed;
        r.skipped = refused;
        r.ms = sys.NowMs() - start;
        return r;
    }
};

// Today's trim, gentle: the foreground window's process and the excluded
// programs are left alone, and after every batch a short pause lets the
// desktop catch up. The pauses are not our work and leave the time out.
class CWorkingSetsArea : public IMemoryArea {
public:
    explicit CWorkingSetsArea(const CleanOptions& options) : m_options(options) {}
    AreaId Id() const override { return AreaId::WorkingSets; }
    AreaResult Empty(ICleanSystem& sys) override {
        const double start = sys.NowMs();
        double paused = 0;
        std::vector<uint32_t> ids;
        uint32_t error = 0;
        // Without the list there is nothing to trim, so the area ends as Failed with the system's
        // error and both counts at 0.
        if (!sys.ListProcesses(ids, error)) {
            AreaResult r = Status(AreaStatus::Failed, error);
            r.ms = sys.NowMs() - start;
            return r;
        }
        // 0 turns the comparison in the loop off, which is free for this use because process 0 is
        // passed over anyway.
        const uint32_t foreground = m_options.skipForeground ? sys.ForegroundProcessId() : 0;
        // The counter is raised before it is compared, so a size of 0 would not match and no pause
        // would come. It is taken as 1: a pause after each process.
        const uint32_t batch = m_options.batchSize ? m_options.batchSize : 1;
        AreaResult r = Status(AreaStatus::Done);
        uint32_t inBatch = 0;
        for (uint32_t id : ids) {
            if (id == 0) continue;  // the idle process
            if (foreground != 0 && id == foreground) {
                ++r.skipped;
                // A foreground process leaves before the batch counter, as no trim was tried for
                // it.
                continue;
            }
            switch (sys.TrimProcess(id, m_options.excludedNames)) {
            case TrimOutcome::Trimmed: ++r.items; break;
            case TrimOutcome::Excluded: ++r.skipped; break;
            // Appears in neither count, so items and skipped together can be less than the number
            // of processes. It still fills a place in the batch.
            case TrimOutcome::NotOpened: break;
            }
            if (++inBatch == batch) {
                inBatch = 0;
                const double p = sys.NowMs();
                sys.Sleep(m_options.batchPauseMs);
                // The pause is measured, not taken from batchPauseMs, because a sleep can last
                // longer than asked.
                paused += sys.NowMs() - p;
            }
        }
        // For example, 900 ms in all with three pauses measured at 200 ms each reports 300 ms.
        r.ms = sys.NowMs() - start - paused;
        return r;
    }

private:
    CleanOptions m_options;
};

}  // namespace

AreaResult ResultOf(const SysOutcome& o) {
    switch (o.kind) {
    case SysOutcome::Kind::Missing: return Status(AreaStatus::NotSupported);
    case SysOutcome::Kind::PrivilegeAbsent: return Status(AreaStatus::NotPermitted);
    case SysOutcome::Kind::NtStatus:
        // Read as a signed number, an NTSTATUS is negative exactly for warnings and errors.
        // 0x00000102 is therefore Done, while 0xC0000022 goes on to the tests below.
        if (static_cast<int32_t>(o.code) >= 0) return Status(AreaStatus::Done);
        if (o.code == kStatusNotImplemented || o.code == kStatusInvalidInfoClass || o.code == kStatusNotSupported)
            return Status(AreaStatus::NotSupported);
        if (o.code == kStatusAccessDenied || o.code == kStatusPrivilegeNotHeld) return Status(AreaStatus::NotPermitted);
        return Status(AreaStatus::Failed, o.code);
    case SysOutcome::Kind::Win32:
        // Unlike NTSTATUS, a Win32 error has one success value, 0.
        if (o.code == 0) return Status(AreaStatus::Done);
        if (o.code == kErrorCallNotImplemented || o.code == kErrorNotSupported || o.code == kErrorInvalidFunction)
            return Status(AreaStatus::NotSupported);
        if (o.code == kErrorAccessDenied || o.code == kErrorPrivilegeNotHeld) return Status(AreaStatus::NotPermitted);
        return Status(AreaStatus::Failed, o.code);
    }
    // Reached only by a kind that no case above handles; its code is kept for the report.
    return Status(AreaStatus::Failed, o.code);
}

std::unique_ptr<IMemoryArea> MakeArea(AreaId id, const CleanOptions& options) {
    switch (id) {
    case AreaId::WorkingSets: return std::make_unique<CWorkingSetsArea>(options);
    case AreaId::SystemFileCache: return std::make_unique<CSystemFileCacheArea>();
    case AreaId::ModifiedList: return std::make_unique<CModifiedListArea>();
    case AreaId::StandbyList: return std::make_unique<CStandbyListArea>();
    case AreaId::LowPriorityStandby: return std::make_unique<CLowPriorityStandbyArea>();
    case AreaId::CombinedPages: return std::make_unique<CCombinedPagesArea>();
    case AreaId::RegistryCache: return std::make_unique<CRegistryCacheArea>();
    case AreaId::ModifiedFileCache: return std::make_unique<CModifiedFileCacheArea>();
    // Count, like a number cast from outside the enum, ends in a null pointer, so a caller with an
    // unchecked id has to test for it. The switch has no default label, which lets the compiler
    // warn when a new area lacks its case.
    case AreaId::Count: break;
    }
    return nullptr;
}
