#pragma once
// The system calls a clean makes, as one small interface, so the areas, the
// runner and the report are the same code in native tests, Windows tests and
// the product. The real one (clean_system_win.h) enables each privilege only
// around its call and puts it back afterwards.
#include <cstdint>
#include <string>
#include <vector>

#include "reclaim/memory_area.h"

// How one system call ended, before it becomes an area's result.
struct SysOutcome {
    enum class Kind {
        NtStatus,         // an NT call returned code (success when >= 0 as signed)
        Win32,            // a Win32 call: code 0 for success, else its last error
        Missing,          // the system does not export the call
        PrivilegeAbsent,  // the token does not hold the privilege the call needs
    };
    Kind kind = Kind::Missing;
    uint32_t code = 0;

    static SysOutcome Nt(uint32_t status) { return {Kind::NtStatus, status}; }
    static SysOutcome Win(uint32_t error) { return {Kind::Win32, error}; }
    static SysOutcome NotExported() { return {Kind::Missing, 0}; }
    static SysOutcome NoPrivilege() { return {Kind::PrivilegeAbsent, 0}; }
};

// Commands of the memory-list information class.
enum class MemoryListCommand : uint32_t {
    FlushModifiedList = 3,
    PurgeStandbyList = 4,
    PurgeLowPriorityStandbyList = 5,
};

// What became of one process.
enum class TrimOutcome { Trimmed, NotOpened, Excluded };

class ICleanSystem {
public:
    virtual ~ICleanSystem() = default;

    // Available and total physical memory with the memory lists where reported.
    virtual CleanFigures Figures() = 0;
    // Available physical memory alone, the cheap figure taken around each area.
    virtual uint64_t AvailableBytes() = 0;
    // A steady clock in milliseconds (fractions allowed).
    virtual double NowMs() = 0;
    virtual void Sleep(uint32_t ms) = 0;
    virtual bool Elevated() = 0;

    // The memory-list information class with one command.
    virtual SysOutcome SetMemoryList(MemoryListCommand command) = 0;
    // SetSystemFileCacheSize(-1, -1, 0).
    virtual SysOutcome FlushSystemFileCache() = 0;
    virtual SysOutcome CombinePhysicalMemory() = 0;
    virtual SysOutcome ReconcileRegistry() = 0;
    // Fixed volumes as drive letters, and FlushFileBuffers on "\\.\X:".
    virtual std::vector<char16_t> FixedVolumes() = 0;
    virtual SysOutcome FlushVolume(char16_t letter) = 0;

    // Process ids; false (error code set) when they cannot be listed.
    virtual bool ListProcesses(std::vector<uint32_t>& ids, uint32_t& error) = 0;
    // The process owning the foreground window; 0 for none.
    virtual uint32_t ForegroundProcessId() = 0;
    virtual uint32_t OwnProcessId() = 0;
    // Opens the process, skips it when its file name (without folder) is one
    // of the excluded names (compared case-insensitively), else empties its
    // working set.
    virtual TrimOutcome TrimProcess(uint32_t id, const std::vector<std::u16string>& excludedNames) = 0;
};
