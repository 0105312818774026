#pragma once
// The real system behind a clean. Every call it makes goes through CleanApi,
// a table of the entry points resolved from the system's own DLLs, so the
// Windows tests can put recorders in their place and see each call, its
// information class and buffer, and the privilege state around it. Each
// privilege is enabled only for its call and put back right after.
#include <windows.h>

#include "reclaim/clean_system.h"

// Information classes of the NT system-information calls.
inline constexpr ULONG kSystemMemoryListInformation = 80;
inline constexpr ULONG kSystemCombinePhysicalMemoryInformation = 130;
inline constexpr ULONG kSystemRegistryReconciliationInformation = 155;

// The buffer of a combine request.
struct MemoryCombineInformationEx {
    HANDLE Handle;
    ULONG_PTR PagesCombined;
    ULONG Flags;
};

// The answer of the memory-list query.
struct SystemMemoryListInformation {
    ULONG_PTR ZeroPageCount;
    ULONG_PTR FreePageCount;
    ULONG_PTR ModifiedPageCount;
    ULONG_PTR ModifiedNoWritePageCount;
    ULONG_PTR BadPageCount;
    ULONG_PTR PageCountByPriority[8];
    ULONG_PTR RepurposedPagesByPriority[8];
    ULONG_PTR ModifiedPageCountPageFile;
};

// The privileges the calls need.
inline constexpr wchar_t kPrivilegeProfileSingleProcess[] = L"SeProfileSingleProcessPrivilege";
inline constexpr wchar_t kPrivilegeIncreaseQuota[] = L"SeIncreaseQuotaPrivilege";

struct CleanApi {
    using NtSetSystemInformationFn = LONG(WINAPI*)(ULONG infoClass, PVOID buffer, ULONG length);
    using NtQuerySystemInformationFn = LONG(WINAPI*)(ULONG infoClass, PVOID buffer, ULONG length, PULONG returned);
    using SetSystemFileCacheSizeFn = BOOL(WINAPI*)(SIZE_T minimum, SIZE_T maximum, DWORD flags);
    using CreateFileWFn = HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
    using FlushFileBuffersFn = BOOL(WINAPI*)(HANDLE);
    using GetLogicalDrivesFn = DWORD(WINAPI*)();
    using GetDriveTypeWFn = UINT(WINAPI*)(LPCWSTR);

    // Null where the system does not export the call.
    NtSetSystemInformationFn ntSetSystemInformation = nullptr;
    NtQuerySystemInformationFn ntQuerySystemInformation = nullptr;
    SetSystemFileCacheSizeFn setSystemFileCacheSize = nullptr;
    CreateFileWFn createFile = nullptr;
    FlushFileBuffersFn flushFileBuffers = nullptr;
    GetLogicalDrivesFn getLogicalDrives = nullptr;
    GetDriveTypeWFn getDriveType = nullptr;

    // From ntdll and kernel32 of this process. Under Wine the set call is
    // left out: it is a stub there that reports success for every class.
    static CleanApi FromSystem();
};

class CSystemClean : public ICleanSystem {
public:
    explicit CSystemClean(const CleanApi& api = CleanApi::FromSystem());

    CleanFigures Figures() override;
    uint64_t AvailableBytes() override;
    double NowMs() override;
    void Sleep(uint32_t ms) override;
    bool Elevated() override;

    SysOutcome SetMemoryList(MemoryListCommand command) override;
    SysOutcome FlushSystemFileCache() override;
    SysOutcome CombinePhysicalMemory() override;
    SysOutcome ReconcileRegistry() override;
    std::vector<char16_t> FixedVolumes() override;
    SysOutcome FlushVolume(char16_t letter) override;

    bool ListProcesses(std::vector<uint32_t>& ids, uint32_t& error) override;
    uint32_t ForegroundProcessId() override;
    uint32_t OwnProcessId() override;
    TrimOutcome TrimProcess(uint32_t id, const std::vector<std::u16string>& excludedNames) override;

    // The memory lists through the query, with the privilege it needs.
    MemoryListSizes QueryMemoryLists();

private:
    SysOutcome NtSet(ULONG infoClass, void* buffer, ULONG length, const wchar_t* privilege);

    CleanApi m_api;
    LARGE_INTEGER m_frequency{};
};

// Whether the process token is elevated (a full administrator token).
bool ProcessElevated();
