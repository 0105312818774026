// The one-shot run with services of the test's own: what reaches the clean,
// the Application log and the report file for each kind of line, and the
// clean records the log gets (the system's log is a stub under Wine, so the
// records are read at the seam).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "cli/oneshot_args.h"
#include "cli/oneshot_win.h"
#include "eventlog/event_log_win.h"
#include "framework/wstr_win.h"
#include "lang/lang_archive.h"
#include "lang/lang_load_win.h"

namespace {

// Keeps the records in the order they were written, so a test can match each index to one logging
// call.
struct Recorder : IEventSink {
    void Write(const EventRecord& r) override { records.push_back(r); }
    std::vector<EventRecord> records;
};

// The services are lambdas that write into the fixture's own members, so a test runs a line and
// then reads what reached each service. A test steers the outcome through status_, which the clean
// reads at call time.
class OneShotRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(LoadLangArchiveQuietly());
        SetLangIndex(1);
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // The process id keeps test processes running at the same time out of each other's folder.
        folder_ = std::wstring(temp) + L"mnemora-oneshot-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(folder_.c_str(), nullptr);
        services_.openSettings = [this](const std::u16string& ini) { iniSeen_ = ini; };
        services_.chosenAreas = [] { return AreaBit(AreaId::WorkingSets) | AreaBit(AreaId::RegistryCache); };
        // Nothing is really cleaned: the mask is noted, and each requested area gets a row
        // carrying the current status_.
        services_.clean = [this](AreaMask areas, bool rebound) {
            cleans_.push_back(areas);
            CleanReport r;
            for (const AreaInfo& a : AllAreas())
                if (areas & AreaBit(a.id)) r.rows.push_back({a.id, {status_, 0, 1.0}, 0});
            // Set only when the rebound was asked for, so its figure in the JSON shows that
            // -wait-rebound got this far.
            if (rebound) r.reboundBytes = 0;
            return r;
        };
        services_.reportText = [](const CleanReport& r) { return u"rows: " + Us(std::to_wstring(r.rows.size())) + u"\r\n"; };
        services_.logEvent = [this](const CleanReport& r, std::u16string_view text) { ++events_; };
    }
    // RemoveDirectoryW removes only an empty folder, so the report file has to go first. Where a
    // test wrote none, the delete simply fails.
    void TearDown() override {
        DeleteFileW((folder_ + L"\\r.json").c_str());
        RemoveDirectoryW(folder_.c_str());
    }
    std::wstring folder_;
    OneShotServices services_;
    std::vector<AreaMask> cleans_;
    std::u16string iniSeen_;
    AreaStatus status_ = AreaStatus::Done;
    int events_ = 0;
};

}  // namespace

// The rows with a bad area name or an unusable report path expect no clean and no event: a line
// must be refused before memory is touched, not after.
TEST_F(OneShotRun, WhatEachLineReachesAndItsExitCode) {
    struct Case {
        std::wstring line;
        int code;
        std::vector<AreaMask> cleans;
        int events;
    };
    // Must equal the mask from chosenAreas in SetUp, which a plain -clean falls back on.
    const AreaMask chosen = AreaBit(AreaId::WorkingSets) | AreaBit(AreaId::RegistryCache);
    const Case cases[] = {
        {L"-help", kExitDone, {}, 0},
        {L"-clean", kExitDone, {chosen}, 1},
        {L"-clean:standby0 -json", kExitDone, {AreaBit(AreaId::LowPriorityStandby)}, 1},
        {L"-clean:nope", kExitBadArgs, {}, 0},
        {L"-clean -report:" + folder_ + L"\\no such folder\\r.json", kExitBadArgs, {}, 0},
        {L"-clean -report:" + folder_, kExitBadArgs, {}, 0},  // a folder is no file name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line.begin(), c.line.end()));
        // The fixture is shared by all rows, so what the previous line left is cleared for the
        // counts to be per line.
        cleans_.clear();
        events_ = 0;
        EXPECT_EQ(RunOneShot(Us(c.line), services_), c.code);
        EXPECT_EQ(cleans_, c.cleans);
        EXPECT_EQ(events_, c.events);
    }
    // No row succeeds here, yet the code is kExitPartly: a missing permission counts as milder
    // than a failure.
    status_ = AreaStatus::NotPermitted;
    EXPECT_EQ(RunOneShot(u"-clean -ini:x.ini", services_), kExitPartly);
    EXPECT_EQ(iniSeen_, u"x.ini");
    status_ = AreaStatus::Failed;
    EXPECT_EQ(RunOneShot(u"-clean", services_), kExitFailure);
}

TEST_F(OneShotRun, ReportFileHoldsTheChosenFormAndReplacesAnOldOne) {
    const std::wstring file = folder_ + L"\\r.json";
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    // The 31 bytes are the eight words without the terminating null.
    WriteFile(h, "old old old old old old old old", 31, &n, nullptr);
    CloseHandle(h);
    // The quotes enclose the whole argument, switch included, so a temp path with spaces stays one
    // argument.
    ASSERT_EQ(RunOneShot(Us(L"-clean:ws -json -wait-rebound \"-report:" + file + L"\""), services_), kExitDone);
    char buf[4096] = {};
    h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ReadFile(h, buf, sizeof(buf) - 1, &n, nullptr);
    CloseHandle(h);
    const std::string json(buf, n);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(json.rfind("{\"version\":\"1.06\",", 0), 0u) << json;
    EXPECT_NE(json.find("\"reboundMB\":0.0}\n"), std::string::npos) << json;
    EXPECT_EQ(json.find("old"), std::string::npos);

    // The second report is 9 bytes, shorter than the JSON it replaces, so the exact comparison
    // below would fail if any tail of the old file remained.
    ASSERT_EQ(RunOneShot(Us(L"-clean:ws -report:" + file), services_), kExitDone);
    h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ReadFile(h, buf, sizeof(buf) - 1, &n, nullptr);
    CloseHandle(h);
    EXPECT_EQ(std::string(buf, n), "rows: 1\r\n");
}

TEST(CleanEvents, IdLevelAndTextPerTriggerAndOutcome) {
    ASSERT_TRUE(LoadLangArchiveQuietly());
    SetLangIndex(1);
    Recorder recorder;
    SetEventSinkForTest(&recorder);
    // The first row is always Done and only the second varies, so the level has to come from the
    // worst row: one Failed beside one Done already gives Error.
    auto report = [](AreaStatus s) {
        CleanReport r;
        r.rows.push_back({AreaId::WorkingSets, {AreaStatus::Done, 0, 1.0}, 0});
        r.rows.push_back({AreaId::StandbyList, {s, 0, 1.0}, 0});
        return r;
    };
    LogCleanEvent(CleanTrigger::CommandLine, report(AreaStatus::Done), u"line 1\r\nline 2\r\n");
    LogCleanEvent(CleanTrigger::Automatic, report(AreaStatus::NotPermitted), u"a");
    LogCleanEvent(CleanTrigger::Hotkey, report(AreaStatus::Failed), u"h");
    // The sink pointer refers to a local, and a failing ASSERT returns at once, so it is reset
    // before the checks.
    SetEventSinkForTest(nullptr);
    ASSERT_EQ(recorder.records.size(), 3u);
    EXPECT_EQ(recorder.records[0].id, kEventCleanCommandLine);
    EXPECT_EQ(recorder.records[0].level, EventLevel::Information);
    EXPECT_EQ(Ws(recorder.records[0].text), L"Memory clean from the command line\r\nline 1\r\nline 2\r\n");
    EXPECT_EQ(recorder.records[1].id, kEventCleanAutomatic);
    EXPECT_EQ(recorder.records[1].level, EventLevel::Warning);
    EXPECT_EQ(Ws(recorder.records[1].text), L"Automatic memory clean\r\na");
    EXPECT_EQ(recorder.records[2].id, kEventCleanHotkey);
    EXPECT_EQ(recorder.records[2].level, EventLevel::Error);
}

// The exe's message table has an entry for every id, so the Event Viewer
// can show the text; read from the built exe itself.
TEST(CleanEvents, MessageTableOfTheExeHasEveryId) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring exe(self);
    exe = exe.substr(0, exe.find_last_of(L'\\')) + L"\\Mnemora.exe";
    // Loaded as data, the exe's resources can be read without running its code.
    HMODULE m = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(m, nullptr) << "no Mnemora.exe beside the tests";
    for (DWORD id : {kEventCleanCommandLine, kEventCleanAutomatic, kEventCleanHotkey, kEventUpdateRefused}) {
        // With the argument-array flag FormatMessageW takes inserts from this array; the cast to
        // va_list only satisfies the parameter type.
        DWORD_PTR args[] = {reinterpret_cast<DWORD_PTR>(L"the text")};
        wchar_t buf[256] = {};
        const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY, m, id, 0, buf,
                                       256, reinterpret_cast<va_list*>(args));
        EXPECT_GT(n, 0u) << id;
        // The inserted text must open the message, so an entry with words ahead of it fails too.
        EXPECT_EQ(std::wstring(buf).rfind(L"the text", 0), 0u) << id;
    }
    FreeLibrary(m);
}
