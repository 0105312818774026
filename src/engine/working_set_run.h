#pragma once
// The working-set run: BEFORE snapshot, trimming of every process it may
// open, standby purge, AFTER snapshot and a verdict, written as a report.
// The system calls sit behind IWorkingSetSystem so the report and its
// rhythm are the same code in tests and in the product.
#include <cstdint>
#include <string>

#include "engine/log_sink.h"
#include "engine/mem_status.h"
#include "engine/text_source.h"

// What became of the standby purge.
enum class StandbyPurge { Purged, NotPermitted, NotAvailable };

class IWorkingSetSystem {
public:
    virtual ~IWorkingSetSystem() = default;
    virtual PhysMemSnapshot Snapshot() = 0;
    virtual void Sleep(uint32_t ms) = 0;
    // The run thread's own C runtime generator.
    virtual int Rand() = 0;
    virtual void EmptyOwnWorkingSet() = 0;
    // Fills ids (capacity in bytes) and the byte count written; false on failure.
    virtual bool ListProcesses(uint32_t* ids, uint32_t capacityBytes, uint32_t* bytesReturned) = 0;
    // Opens the process for quota changes and empties its working set; a
    // process that cannot be opened is skipped.
    virtual void TrimProcess(uint32_t processId) = 0;
    // Empties the standby page list where the system allows it.
    virtual StandbyPurge PurgeStandbyList() = 0;
    virtual void EnableQuotaPrivilege() = 0;
    virtual void TrimOwnWorkingSetSize() = 0;
};

inline constexpr uint32_t kMaxTrimmedProcesses = 1024;

// 44 equals signs.
std::u16string_view ReportSeparator();

// The verdict line: success with the gain when after > before, else no change.
std::u16string VerdictText(uint32_t beforeMB, uint32_t afterMB, TextSource text);

// The whole run, on the calling thread.
void RunWorkingSetOptimization(IWorkingSetSystem& sys, ILogSink& log, TextSource text);
