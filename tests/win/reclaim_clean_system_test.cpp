// The real clean system with recorders in place of its entry points: each
// call's information class and buffer, and the privilege enabled for just
// that call and put back afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/working_set_run_win.h"
#include "reclaim/clean_run.h"
#include "reclaim/clean_system_win.h"
#include "reclaim/memory_areas.h"

namespace {

// SE_PRIVILEGE_ENABLED of a privilege in the own token; -1 when it lacks it.
long PrivilegeState(const wchar_t* name) {
    // The result has four forms: -2 when the token cannot be opened, -1 when the privilege is not
    // listed, 0 when it is listed but disabled, and SE_PRIVILEGE_ENABLED when it is on. The tests
    // compare these values directly, so a lacking privilege also has to stay lacking.
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return -2;
    LUID luid{};
    LookupPrivilegeValueW(nullptr, name, &luid);
    DWORD size = 0;
    // This call has no buffer and only reports the size needed; the second call then reads the
    // list. The vector holds at least one byte, so data() is a real pointer even if no size came
    // back.
    GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
    std::vector<BYTE> buffer(size ? size : 1);
    long result = -1;
    if (GetTokenInformation(token, TokenPrivileges, buffer.data(), size, &size)) {
        // An entry's attributes can carry other bits, such as enabled by default, so they are
        // masked down to the enabled bit before the comparison with SE_PRIVILEGE_ENABLED. A LUID
        // has two halves, and both must match.
        const auto* tp = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
        for (DWORD i = 0; i < tp->PrivilegeCount; ++i)
            if (tp->Privileges[i].Luid.LowPart == luid.LowPart && tp->Privileges[i].Luid.HighPart == luid.HighPart)
                result = static_cast<long>(tp->Privileges[i].Attributes & SE_PRIVILEGE_ENABLED);
    }
    CloseHandle(token);
    return result;
}

// The scope is a temporary, so it ends before the caller goes on. The probe therefore leaves no
// privilege enabled for the call that is tested next.
bool CanEnable(const wchar_t* name) { return CPrivilegeScope(name).Enabled(); }

// One recorded call. The fields are shared between different entry points: "cache" keeps its flags
// in length and both limits in buffer, while "open" keeps the access mask in length and the share
// mode plus disposition in infoClass.
struct Call {
    std::string what;
    ULONG infoClass = 0;
    std::vector<BYTE> buffer;
    bool nullBuffer = false;
    ULONG length = 0;
    long profilePrivilege = 0;  // state of each privilege during the call
    long quotaPrivilege = 0;
    std::wstring path;
};

std::vector<Call> g_calls;
// The answer of the set and query recorders as an NTSTATUS, and of the cache recorder as a Win32
// error code. Zero means success for all of them.
LONG g_status = 0;
// SetUp does not reset this record, so a test that reads the list sizes has to fill it first.
SystemMemoryListInformation g_lists{};
ULONG g_listsReturned = sizeof(SystemMemoryListInformation);

// Has to run inside a recorder, because it samples both privileges at that moment. Sampled after
// the call had returned, they would already be back in their old state.
Call Record(const char* what) {
    Call c;
    c.what = what;
    c.profilePrivilege = PrivilegeState(kPrivilegeProfileSingleProcess);
    c.quotaPrivilege = PrivilegeState(kPrivilegeIncreaseQuota);
    return c;
}

LONG WINAPI RecordSet(ULONG infoClass, PVOID buffer, ULONG length) {
    Call c = Record("set");
    c.infoClass = infoClass;
    c.length = length;
    c.nullBuffer = buffer == nullptr;
    // The bytes are copied because the caller's buffer may be gone by the time the test looks at
    // them. A null buffer is noted separately, so it can be told apart from an empty one.
    if (buffer) c.buffer.assign(static_cast<BYTE*>(buffer), static_cast<BYTE*>(buffer) + length);
    g_calls.push_back(c);
    return g_status;
}

LONG WINAPI RecordQuery(ULONG infoClass, PVOID buffer, ULONG length, PULONG returned) {
    Call c = Record("query");
    c.infoClass = infoClass;
    c.length = length;
    g_calls.push_back(c);
    // The record is copied only into a buffer that can hold all of it. The returned length is set
    // on its own from g_listsReturned, which lets a test pretend the answer was short although the
    // data was filled in.
    if (length >= sizeof g_lists) std::memcpy(buffer, &g_lists, sizeof g_lists);
    if (returned) *returned = g_listsReturned;
    return g_status;
}

BOOL WINAPI RecordCacheSize(SIZE_T minimum, SIZE_T maximum, DWORD flags) {
    Call c = Record("cache");
    // Minimum and maximum are packed back to back, 16 bytes in a 64-bit build, and the test
    // unpacks them in the same order.
    c.buffer.resize(sizeof minimum + sizeof maximum);
    std::memcpy(c.buffer.data(), &minimum, sizeof minimum);
    std::memcpy(c.buffer.data() + sizeof minimum, &maximum, sizeof maximum);
    c.length = flags;
    g_calls.push_back(c);
    // Set last, since Record itself makes system calls that could overwrite the last error. The
    // caller reads that error after the FALSE returned for any nonzero g_status.
    SetLastError(g_status ? static_cast<DWORD>(g_status) : ERROR_SUCCESS);
    return g_status == 0;
}

HANDLE WINAPI RecordCreateFile(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD disposition,
                               DWORD, HANDLE) {
    Call c = Record("open");
    c.path = path;
    c.length = access;
    // The share mode stays in the low byte and the disposition moves above it, so one field
    // carries both: share 3 with disposition 3 gives 0x303.
    c.infoClass = share | (disposition << 8);
    g_calls.push_back(c);
    // In a path such as \\.\D: the characters 0 to 3 are the prefix and character 4 is the drive
    // letter. Drive D is thus the volume that refuses to open, while the others succeed.
    if (path[4] == L'D') {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return CreateEventW(nullptr, TRUE, FALSE, nullptr);  // a real handle for the owner to close
}

// Succeeds whatever g_status holds, so a volume counts as skipped here only because its open was
// refused.
BOOL WINAPI RecordFlush(HANDLE) {
    g_calls.push_back(Record("flush"));
    return TRUE;
}

// Bit 0 is drive A. E is present in the mask but reported as a CD-ROM below, so the code under
// test has to filter by type and not just by presence.
DWORD WINAPI Drives() { return (1u << 2) | (1u << 3) | (1u << 4) | (1u << 25); }  // C D E Z
UINT WINAPI DriveType(LPCWSTR root) { return root[0] == L'E' ? DRIVE_CDROM : DRIVE_FIXED; }

CleanApi Recorders() {
    CleanApi api;
    api.ntSetSystemInformation = RecordSet;
    api.ntQuerySystemInformation = RecordQuery;
    api.setSystemFileCacheSize = RecordCacheSize;
    api.createFile = RecordCreateFile;
    api.flushFileBuffers = RecordFlush;
    api.getLogicalDrives = Drives;
    api.getDriveType = DriveType;
    return api;
}

// The recorders share globals, so each test starts from an empty call list and a success status.
// The privilege states are taken before the test and compared after it, which catches a privilege
// left enabled by any path, including the refused ones.
class CleanSystem : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        g_status = 0;
        g_listsReturned = sizeof(SystemMemoryListInformation);
        profileBefore = PrivilegeState(kPrivilegeProfileSingleProcess);
        quotaBefore = PrivilegeState(kPrivilegeIncreaseQuota);
    }
    void TearDown() override {
        EXPECT_EQ(PrivilegeState(kPrivilegeProfileSingleProcess), profileBefore);
        EXPECT_EQ(PrivilegeState(kPrivilegeIncreaseQuota), quotaBefore);
    }
    long profileBefore = 0, quotaBefore = 0;
};

TEST_F(CleanSystem, MemoryListCommandsCarryClass80AndTheCommandUnderTheProfilePrivilege) {
    CSystemClean sys(Recorders());
    // Depends on the account running the test. Without the privilege the area must report
    // NotPermitted and must not reach the entry point at all, so both outcomes are checked.
    const bool canEnable = CanEnable(kPrivilegeProfileSingleProcess);
    for (auto [id, command] : {std::pair{AreaId::ModifiedList, 3}, std::pair{AreaId::StandbyList, 4},
                               std::pair{AreaId::LowPriorityStandby, 5}}) {
        g_calls.clear();
        const AreaResult r = MakeArea(id, {})->Empty(sys);
        if (!canEnable) {
            EXPECT_EQ(r.status, AreaStatus::NotPermitted);
            EXPECT_TRUE(g_calls.empty());
            continue;
        }
        EXPECT_EQ(r.status, AreaStatus::Done);
        ASSERT_EQ(g_calls.size(), 1u);
        const Call& c = g_calls[0];
        EXPECT_EQ(c.infoClass, 80u);
        // Asserted, not just expected, because the copy below reads sizeof(int) bytes from the
        // recorded buffer.
        ASSERT_EQ(c.length, sizeof(int));
        int value = 0;
        std::memcpy(&value, c.buffer.data(), sizeof value);
        EXPECT_EQ(value, command);
        EXPECT_EQ(c.profilePrivilege, long{SE_PRIVILEGE_ENABLED});
        EXPECT_EQ(PrivilegeState(kPrivilegeProfileSingleProcess), profileBefore) << "restored after the call";
    }
    // Shows in the log which of the two branches above was really exercised.
    std::printf("[ profile privilege %s in this token ]\n", canEnable ? "can be enabled" : "cannot be enabled");
}

TEST_F(CleanSystem, CombineAndRegistryBuffersAndTheirAnswers) {
    CSystemClean sys(Recorders());
    if (CanEnable(kPrivilegeProfileSingleProcess)) {
        EXPECT_EQ(MakeArea(AreaId::CombinedPages, {})->Empty(sys).status, AreaStatus::Done);
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0].infoClass, 130u);
        // The expected size follows the pointer width: 24 bytes in a 64-bit build and 12 in a
        // 32-bit one. The whole block must go in zeroed.
        EXPECT_EQ(g_calls[0].length, sizeof(void*) == 8 ? 24u : 12u);
        EXPECT_EQ(g_calls[0].buffer, std::vector<BYTE>(g_calls[0].length, 0));
        EXPECT_EQ(g_calls[0].profilePrivilege, long{SE_PRIVILEGE_ENABLED});
    }
    g_calls.clear();
    // Pairs the raw status with the outcome the area must report. The failure literals are above
    // the positive range of LONG, hence the casts; they become negative numbers with the same
    // bits.
    struct {
        LONG status;
        AreaStatus expected;
    } answers[] = {{0, AreaStatus::Done},
                   {static_cast<LONG>(0xC0000002), AreaStatus::NotSupported},
                   {static_cast<LONG>(0xC0000022), AreaStatus::NotPermitted},
                   {static_cast<LONG>(0xC0000005), AreaStatus::Failed}};
    for (const auto& a : answers) {
        g_calls.clear();
        g_status = a.status;
        EXPECT_EQ(MakeArea(AreaId::RegistryCache, {})->Empty(sys).status, a.expected) << std::hex << a.status;
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0].infoClass, 155u);
        EXPECT_TRUE(g_calls[0].nullBuffer);
        EXPECT_EQ(g_calls[0].length, 0u);
        EXPECT_EQ(g_calls[0].profilePrivilege, profileBefore) << "no privilege for the reconciliation";
    }
}

// Minus one cast to SIZE_T is the largest value the type holds, and both limits must carry it in
// the same call.
TEST_F(CleanSystem, SystemFileCacheAsksForMinusOneBothUnderTheQuotaPrivilege) {
    CSystemClean sys(Recorders());
    if (!CanEnable(kPrivilegeIncreaseQuota)) {
        EXPECT_EQ(MakeArea(AreaId::SystemFileCache, {})->Empty(sys).status, AreaStatus::NotPermitted);
        EXPECT_TRUE(g_calls.empty());
        return;
    }
    EXPECT_EQ(MakeArea(AreaId::SystemFileCache, {})->Empty(sys).status, AreaStatus::Done);
    ASSERT_EQ(g_calls.size(), 1u);
    SIZE_T minimum = 0, maximum = 0;
    std::memcpy(&minimum, g_calls[0].buffer.data(), sizeof minimum);
    std::memcpy(&maximum, g_calls[0].buffer.data() + sizeof minimum, sizeof maximum);
    EXPECT_EQ(minimum, static_cast<SIZE_T>(-1));
    EXPECT_EQ(maximum, static_cast<SIZE_T>(-1));
    EXPECT_EQ(g_calls[0].length, 0u) << "flags";
    EXPECT_EQ(g_calls[0].quotaPrivilege, long{SE_PRIVILEGE_ENABLED});
    g_calls.clear();
    // A nonzero g_status makes the recorder return FALSE with this code as the last error, which
    // must turn into NotSupported and not into a plain failure.
    g_status = ERROR_CALL_NOT_IMPLEMENTED;
    EXPECT_EQ(MakeArea(AreaId::SystemFileCache, {})->Empty(sys).status, AreaStatus::NotSupported);
}

TEST_F(CleanSystem, MissingExportsAreNotSupportedAndCallNothing) {
    CSystemClean sys(CleanApi{});
    for (const AreaInfo& a : AllAreas()) {
        if (a.id == AreaId::WorkingSets) continue;
        const AreaResult r = MakeArea(a.id, {})->Empty(sys);
        // This area works per volume, so with no drive list there is nothing to count. Its status
        // is left unchecked; only the two counters must be zero.
        if (a.id == AreaId::ModifiedFileCache) {
            EXPECT_EQ(r.items + r.skipped, 0u) << "no volumes without the drive calls";
        } else {
            EXPECT_EQ(r.status, AreaStatus::NotSupported) << a.shortName;
        }
    }
    EXPECT_FALSE(sys.QueryMemoryLists().reported);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(CleanSystem, MemoryListSizesFromTheQueryOrNotReported) {
    CSystemClean sys(Recorders());
    SYSTEM_INFO si{};
    GetSystemInfo(&si);
    const uint64_t page = si.dwPageSize;
    g_lists = {};
    g_lists.ZeroPageCount = 100;
    g_lists.FreePageCount = 50;
    g_lists.ModifiedPageCount = 7;
    // The eight priorities get 1 to 8, which add up to 36. Each count differs, so leaving out or
    // doubling one of them would change the standby total. Free bytes are likewise the sum of two
    // counts, 100 + 50 = 150 pages.
    for (int i = 0; i < 8; ++i) g_lists.PageCountByPriority[i] = static_cast<ULONG_PTR>(i + 1);
    MemoryListSizes s = sys.QueryMemoryLists();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].infoClass, 80u);
    EXPECT_EQ(g_calls[0].length, sizeof(SystemMemoryListInformation));
    EXPECT_TRUE(s.reported);
    EXPECT_EQ(s.freeBytes, 150 * page);
    EXPECT_EQ(s.modifiedBytes, 7 * page);
    EXPECT_EQ(s.standbyBytes, 36 * page);
    g_listsReturned = 8;  // an answer shorter than the record
    EXPECT_FALSE(sys.QueryMemoryLists().reported);
    // The full length is put back first, so that the failing status alone has to cause the last
    // "not reported".
    g_listsReturned = sizeof(SystemMemoryListInformation);
    g_status = static_cast<LONG>(0xC0000003);
    EXPECT_FALSE(sys.QueryMemoryLists().reported);
}

TEST_F(CleanSystem, EveryFixedVolumeIsOpenedAndFlushed) {
    CSystemClean sys(Recorders());
    // The drive functions record nothing, so this query adds no entries to g_calls before the area
    // runs.
    EXPECT_EQ(sys.FixedVolumes(), (std::vector<char16_t>{u'C', u'D', u'Z'}));
    const AreaResult r = MakeArea(AreaId::ModifiedFileCache, {})->Empty(sys);
    EXPECT_EQ(r.status, AreaStatus::Done);
    // C and Z are flushed and D is refused, giving two items and one skipped. One refused volume
    // still leaves the area as Done.
    EXPECT_EQ(r.items, 2u);
    EXPECT_EQ(r.skipped, 1u);
    std::vector<std::wstring> opened;
    int flushes = 0;
    for (const Call& c : g_calls) {
        if (c.what == "open") {
            opened.push_back(c.path);
            EXPECT_EQ(c.length, static_cast<ULONG>(GENERIC_READ | GENERIC_WRITE));
            EXPECT_EQ(c.infoClass, static_cast<ULONG>(FILE_SHARE_READ | FILE_SHARE_WRITE | (OPEN_EXISTING << 8)));
        }
        flushes += c.what == "flush";
    }
    // The paths end at the colon. With a trailing backslash they would name the root directory and
    // not the volume.
    EXPECT_EQ(opened, (std::vector<std::wstring>{L"\\\\.\\C:", L"\\\\.\\D:", L"\\\\.\\Z:"}));
    EXPECT_EQ(flushes, 2);
}

// This system as it is: every row carries a status; the calls Wine lacks
// come out as not supported (or not permitted), never as done.
TEST_F(CleanSystem, TheRealSystemReportsEveryChosenArea) {
    // No recorders here: the default constructor uses the system's own entry points, so this test
    // really empties the chosen areas of the machine it runs on. The modified file cache is left
    // out, which is why one row fewer than kAreaCount is expected.
    CSystemClean sys;
    const AreaMask chosen = kAllAreas & ~AreaBit(AreaId::ModifiedFileCache);
    const CleanReport rep = RunClean(chosen, {}, sys);
    ASSERT_EQ(rep.rows.size(), static_cast<size_t>(kAreaCount - 1));
    for (const CleanRow& row : rep.rows) {
        std::printf("[ %-9s status %d code 0x%08lX %.2f ms ]\n", std::string(AreaInfoOf(row.id).shortName).c_str(),
                    static_cast<int>(row.result.status), static_cast<unsigned long>(row.result.code), row.result.ms);
        EXPECT_GE(row.result.ms, 0);
    }
    EXPECT_EQ(rep.rows[0].result.status, AreaStatus::Done);
    // Wine's set call is a stub that answers success: it must not show as done.
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
        for (const CleanRow& row : rep.rows)
            if (row.id != AreaId::WorkingSets) EXPECT_NE(row.result.status, AreaStatus::Done) << AreaInfoOf(row.id).shortName;
    EXPECT_GT(rep.before.totalPhysBytes, 0u);
}

}  // namespace
