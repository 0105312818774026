/*
 * Carries out a clean's system calls on Windows and turns their different ways of failing into
 * SysOutcome values. The setting calls keep one order: check that the entry point exists, enable
 * the privilege if one is needed, then call. The entry points come from the CleanApi table copied
 * at construction, while memory status, clock and process calls go straight to Windows. Privileges
 * and handles are held by scope objects, so each early return gives them back.
 */
#include "reclaim/clean_system_win.h"

#include <psapi.h>

#include <string>

#include "engine/working_set_run_win.h"
#include "reclaim/clean_options.h"

namespace {

// The step through void* keeps compilers from warning about a cast between unrelated function
// types. A null module gives a null entry, which the callers read as not exported.
template <typename Fn>
Fn Export(HMODULE module, const char* name) {
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// The file name of a process's image, without its folder.
std::u16string ImageName(HANDLE process) {
    wchar_t path[MAX_PATH * 2] = {};
    // Goes in as the capacity in characters, not bytes, and comes back as the length without the
    // terminating zero, which the string below relies on.
    DWORD size = static_cast<DWORD>(sizeof path / sizeof path[0]);
    if (!QueryFullProcessImageNameW(process, 0, path, &size)) return {};
    std::u16string full(reinterpret_cast<const char16_t*>(path), size);
    const size_t slash = full.find_last_of(u"\\/");
    return slash == std::u16string::npos ? full : full.substr(slash + 1);
}

// Owns one handle and closes it once, hence no copying. CreateFileW fails with
// INVALID_HANDLE_VALUE and OpenProcess with null; both are stored as null, so one test of Get()
// covers either.
class CHandle {
public:
    explicit CHandle(HANDLE h) : m_h(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    ~CHandle() {
        if (m_h) CloseHandle(m_h);
    }
    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;
    HANDLE Get() const { return m_h; }

private:
    HANDLE m_h;
};

}  // namespace

CleanApi CleanApi::FromSystem() {
    CleanApi api;
    // Both are mapped into every process; nothing is loaded by name.
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    api.ntSetSystemInformation = Export<NtSetSystemInformationFn>(ntdll, "NtSetSystemInformation");
    // Wine answers these information classes with success and does nothing;
    // a report must not claim an area was emptied, so there the call counts
    // as missing.
    if (Export<void (*)()>(ntdll, "wine_get_version")) api.ntSetSystemInformation = nullptr;
    api.ntQuerySystemInformation = Export<NtQuerySystemInformationFn>(ntdll, "NtQuerySystemInformation");
    api.setSystemFileCacheSize = Export<SetSystemFileCacheSizeFn>(kernel, "SetSystemFileCacheSize");
    api.createFile = &CreateFileW;
    api.flushFileBuffers = &FlushFileBuffers;
    api.getLogicalDrives = &GetLogicalDrives;
    api.getDriveType = &GetDriveTypeW;
    return api;
}

// A token that cannot be opened or queried counts as not elevated.
bool ProcessElevated() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const bool ok = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) != 0;
    CloseHandle(token);
    return ok && elevation.TokenIsElevated != 0;
}

// The counter frequency is fixed while Windows runs, so reading it once is enough for NowMs.
CSystemClean::CSystemClean(const CleanApi& api) : m_api(api) { QueryPerformanceFrequency(&m_frequency); }

uint64_t CSystemClean::AvailableBytes() {
    MEMORYSTATUSEX ms{};
    // GlobalMemoryStatusEx fails unless the size is filled in first.
    ms.dwLength = sizeof ms;
    return GlobalMemoryStatusEx(&ms) ? ms.ullAvailPhys : 0;
}

CleanFigures CSystemClean::Figures() {
    CleanFigures f;
    MEMORYSTATUSEX ms{};
    ms.dwLength = sizeof ms;
    if (GlobalMemoryStatusEx(&ms)) {
        f.totalPhysBytes = ms.ullTotalPhys;
        f.availPhysBytes = ms.ullAvailPhys;
    }
    f.lists = QueryMemoryLists();
    return f;
}

MemoryListSizes CSystemClean::QueryMemoryLists() {
    MemoryListSizes sizes;
    if (!m_api.ntQuerySystemInformation) return sizes;
    // Unlike in NtSet, it is not checked whether the privilege was enabled: the query is made
    // anyway and its status decides.
    CPrivilegeScope privilege(kPrivilegeProfileSingleProcess);
    SystemMemoryListInformation info{};
    ULONG returned = 0;
    const LONG status =
        m_api.ntQuerySystemInformation(kSystemMemoryListInformation, &info, sizeof info, &returned);
    // A negative status is an NT error. A shorter answer than the structure would leave later
    // fields at zero, so it is not reported either.
    if (status < 0 || returned < sizeof info) return sizes;
    SYSTEM_INFO si{};
    GetSystemInfo(&si);
    const uint64_t page = si.dwPageSize;
    uint64_t standby = 0;
    // Standby pages are counted per priority; the list's size is the sum of all eight.
    for (ULONG_PTR n : info.PageCountByPriority) standby += n;
    sizes.reported = true;
    sizes.standbyBytes = standby * page;
    // Widened before multiplying: in a 32-bit build the page count has 32 bits, and the bytes
    // could overflow it.
    sizes.modifiedBytes = static_cast<uint64_t>(info.ModifiedPageCount) * page;
    sizes.freeBytes = (static_cast<uint64_t>(info.FreePageCount) + info.ZeroPageCount) * page;
    return sizes;
}

double CSystemClean::NowMs() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Ticks to milliseconds: 25,000 ticks at 10,000,000 per second are 2.5 ms. Without a frequency
    // the coarser tick count serves.
    return m_frequency.QuadPart ? static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(m_frequency.QuadPart)
                                : static_cast<double>(GetTickCount64());
}

// The leading :: picks the Windows function; without it this method would call itself.
void CSystemClean::Sleep(uint32_t ms) { ::Sleep(ms); }

bool CSystemClean::Elevated() { return ProcessElevated(); }

// Shared path of the three NT set calls. A null privilege means none is needed and the call is
// made at once. Otherwise the scope lasts until the call's status has been taken, and a privilege
// that could not be enabled ends the matter before the call.
SysOutcome CSystemClean::NtSet(ULONG infoClass, void* buffer, ULONG length, const wchar_t* privilege) {
    if (!m_api.ntSetSystemInformation) return SysOutcome::NotExported();
    if (!privilege) return SysOutcome::Nt(static_cast<uint32_t>(m_api.ntSetSystemInformation(infoClass, buffer, length)));
    CPrivilegeScope scope(privilege);
    if (!scope.Enabled()) return SysOutcome::NoPrivilege();
    return SysOutcome::Nt(static_cast<uint32_t>(m_api.ntSetSystemInformation(infoClass, buffer, length)));
}

SysOutcome CSystemClean::SetMemoryList(MemoryListCommand command) {
    int value = static_cast<int>(command);
    return NtSet(kSystemMemoryListInformation, &value, sizeof value, kPrivilegeProfileSingleProcess);
}

SysOutcome CSystemClean::CombinePhysicalMemory() {
    MemoryCombineInformationEx info{};
    return NtSet(kSystemCombinePhysicalMemoryInformation, &info, sizeof info, kPrivilegeProfileSingleProcess);
}

SysOutcome CSystemClean::ReconcileRegistry() {
    // No privilege: the call asks for administrator rights itself.
    return NtSet(kSystemRegistryReconciliationInformation, nullptr, 0, nullptr);
}

SysOutcome CSystemClean::FlushSystemFileCache() {
    if (!m_api.setSystemFileCacheSize) return SysOutcome::NotExported();
    CPrivilegeScope scope(kPrivilegeIncreaseQuota);
    if (!scope.Enabled()) return SysOutcome::NoPrivilege();
    // Cleared first, so an error left by an earlier call cannot be taken for this one's.
    SetLastError(ERROR_SUCCESS);
    // Both sizes at -1 ask Windows to flush the cache, not to set new limits.
    if (m_api.setSystemFileCacheSize(static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1), 0)) return SysOutcome::Win(0);
    const DWORD error = GetLastError();
    // Code 0 means success in a Win32 outcome, so a failure that left no error gets a general one.
    return SysOutcome::Win(error ? error : ERROR_GEN_FAILURE);
}

std::vector<char16_t> CSystemClean::FixedVolumes() {
    std::vector<char16_t> letters;
    if (!m_api.getLogicalDrives || !m_api.getDriveType) return letters;
    const DWORD drives = m_api.getLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        // Bit 0 stands for A: a mask of 12 has bits 2 and 3 set, which gives C and D.
        if (!(drives & (DWORD{1} << i))) continue;
        const wchar_t root[] = {static_cast<wchar_t>(L'A' + i), L':', L'\\', 0};
        if (m_api.getDriveType(root) == DRIVE_FIXED) letters.push_back(static_cast<char16_t>(u'A' + i));
    }
    return letters;
}

SysOutcome CSystemClean::FlushVolume(char16_t letter) {
    if (!m_api.createFile || !m_api.flushFileBuffers) return SysOutcome::NotExported();
    // No backslash after the colon: with one, the path would name the root folder and not the
    // volume.
    const wchar_t path[] = {L'\\', L'\\', L'.', L'\\', static_cast<wchar_t>(letter), L':', 0};
    SetLastError(ERROR_SUCCESS);
    // FlushFileBuffers needs write access, and sharing must allow reading and writing because
    // others have the volume in use.
    CHandle volume(m_api.createFile(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
    if (!volume.Get()) {
        const DWORD error = GetLastError();
        return SysOutcome::Win(error ? error : ERROR_GEN_FAILURE);
    }
    // Reset again, since the open may have changed the last error even though it succeeded.
    SetLastError(ERROR_SUCCESS);
    if (m_api.flushFileBuffers(volume.Get())) return SysOutcome::Win(0);
    const DWORD error = GetLastError();
    return SysOutcome::Win(error ? error : ERROR_GEN_FAILURE);
}

bool CSystemClean::ListProcesses(std::vector<uint32_t>& ids, uint32_t& error) {
    static_assert(sizeof(DWORD) == sizeof(uint32_t));
    // Grow until the list fits: a full buffer may have cut it.
    for (size_t capacity = 1024; capacity <= 65536; capacity *= 4) {
        ids.assign(capacity, 0);
        DWORD returned = 0;
        if (!EnumProcesses(reinterpret_cast<DWORD*>(ids.data()), static_cast<DWORD>(capacity * sizeof(DWORD)),
                           &returned)) {
            error = GetLastError();
            ids.clear();
            return false;
        }
        // The returned size is in bytes: 1200 means 300 ids. Only a size below the capacity proves
        // the list complete; otherwise the next round asks with four times the room.
        if (returned < capacity * sizeof(DWORD)) {
            ids.resize(returned / sizeof(DWORD));
            return true;
        }
    }
    return true;
}

uint32_t CSystemClean::ForegroundProcessId() {
    HWND foreground = GetForegroundWindow();
    DWORD id = 0;
    // With no foreground window the id stays 0, the agreed value for none.
    if (foreground) GetWindowThreadProcessId(foreground, &id);
    return id;
}

uint32_t CSystemClean::OwnProcessId() { return GetCurrentProcessId(); }

TrimOutcome CSystemClean::TrimProcess(uint32_t id, const std::vector<std::u16string>& excludedNames) {
    // The query right serves the name lookup, and EmptyWorkingSet needs both rights.
    CHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_SET_QUOTA, FALSE, id));
    if (!process.Get()) return TrimOutcome::NotOpened;
    // Without exclusions the name is not needed, which saves a lookup per process.
    if (!excludedNames.empty()) {
        const std::u16string name = ImageName(process.Get());
        for (const std::u16string& excluded : excludedNames)
            if (!name.empty() && SameFileName(name, excluded)) return TrimOutcome::Excluded;
    }
    // A refused trim is reported like a process that could not be opened, so Trimmed stands only
    // for a call that succeeded.
    return EmptyWorkingSet(process.Get()) ? TrimOutcome::Trimmed : TrimOutcome::NotOpened;
}
