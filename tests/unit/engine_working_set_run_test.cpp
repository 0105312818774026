/*
 * Drives RunWorkingSetOptimization against a fake system and checks the report text, the verdict,
 * the pauses and the place of the system calls within the report. A single CFakeSystem is passed
 * both as the system and as the log, so a recorded call can carry the report text written up to
 * that moment. A test fills in the memory snapshots, the process list and the outcomes first, runs
 * once, then reads what was recorded. Log, snapshot position and random generator carry on inside
 * a fake, so each run here gets a fresh one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/working_set_run.h"
#include "engine_test_util.h"

namespace {

// Records every log append and system call in one sequence.
class CFakeSystem : public IWorkingSetSystem, public ILogSink {
public:
    // Needs at least one entry before a run, because Snapshot() falls back to index size() - 1,
    // which wraps around for an empty vector.
    std::vector<PhysMemSnapshot> snapshots;  // handed out in order, last one repeated
    std::vector<uint32_t> processes;         // what the system has running
    bool enumFails = false;
    StandbyPurge purge = StandbyPurge::Purged;

    std::u16string log;
    // Sleeps and trimmed process ids go to their own vectors below and snapshots are not recorded,
    // so tests can count these entries without regard to them.
    std::vector<std::string> events;  // system calls and log positions
    std::vector<uint32_t> sleeps;
    std::vector<uint32_t> trimmed;

    void Append(std::u16string_view t) override { log += t; }

    PhysMemSnapshot Snapshot() override {
        // Once the list is used up the last entry is repeated: with two snapshots, calls 1, 2 and
        // 3 get entries 0, 1 and 1. A test with a single snapshot therefore sees unchanging memory
        // and needn't know how often it is read.
        PhysMemSnapshot s = snapshots[m_next < snapshots.size() ? m_next : snapshots.size() - 1];
        ++m_next;
        return s;
    }
    void Sleep(uint32_t ms) override { sleeps.push_back(ms); }
    int Rand() override { return m_rand(); }
    void EmptyOwnWorkingSet() override { Event("empty-own"); }
    bool ListProcesses(uint32_t* ids, uint32_t capacityBytes, uint32_t* bytesReturned) override {
        Event("enum");
        // A failure leaves both ids and *bytesReturned untouched, so the caller gets nothing
        // usable besides the false result.
        if (enumFails) return false;
        // The capacity is in bytes and an id takes 4, so a 4096-byte buffer receives 1024 of 1030
        // processes. The call still returns true when the list is cut, and the byte count covers
        // only the ids written.
        size_t n = std::min<size_t>(processes.size(), capacityBytes / 4);
        for (size_t i = 0; i < n; ++i) ids[i] = processes[i];
        *bytesReturned = static_cast<uint32_t>(n * 4);
        return true;
    }
    void TrimProcess(uint32_t id) override { trimmed.push_back(id); }
    StandbyPurge PurgeStandbyList() override {
        Event("purge");
        return purge;
    }
    void EnableQuotaPrivilege() override { Event("quota"); }
    void TrimOwnWorkingSetSize() override { Event("trim-own-size"); }

private:
    // Stamps the call with the whole log so far, so comparing one string proves both which call
    // was made and what the report already said by then.
    void Event(const char* name) { events.push_back(std::string(name) + " @" + A(log)); }
    size_t m_next = 0;
    // Starts in its default state in each fake, which lets a test replay the same numbers with a
    // CCrtRand of its own.
    CCrtRand m_rand;
};

const std::string kSep = "============================================";

PhysMemSnapshot Snap(uint32_t total, uint32_t avail, uint32_t util) { return {total, avail, util}; }

}  // namespace

TEST(EngineWorkingSetRun, ReportOfASuccessfulRun) {
    CFakeSystem sys;
    // BEFORE and AFTER; each is printed and compared.
    sys.snapshots = {Snap(16000, 8000, 50), Snap(16000, 8500, 47)};
    sys.processes = {4, 100};
    RunWorkingSetOptimization(sys, sys, EnglishText);

    // Each progress row is 50 dots long, matching the 50 rounds that the pause test below replays
    // per row.
    const std::string dots(50, '.');
    const std::string expected =
        kSep + "\r\n"
        "== Memory status BEFORE optimization ===\r\n"
        "Total: 16000 MB\r\nAvailable: 8000 MB\r\nUtilization: 50%\r\n"
        "\r\n"
        "Optimizing Working Sets\r\n"
        "Empty Standby Cache  " + dots + "\r\n"
        "Waiting for System  " + dots + "\r\n"
        "== Memory status AFTER optimization ===\r\n"
        "Total: 16000 MB\r\nAvailable: 8500 MB\r\nUtilization: 47%\r\n"
        "\r\n" + kSep + "\r\n"
        "Optimization successful (+500 MB free)\r\n" + kSep + "\r\n\r\n";
    EXPECT_EQ(A(sys.log), expected);
}

TEST(EngineWorkingSetRun, VerdictComparesAvailableMegabytesOnly) {
    struct Case { uint32_t before, after; const char* verdict; };
    const Case cases[] = {
        {8000, 8001, "Optimization successful (+1 MB free)"},
        {8000, 8000, "No significant change"},
        {8000, 7999, "No significant change"},
    };
    // The verdict is taken from the end of the log, since the text before it differs from case to
    // case. Total and utilization are held constant, so only the available figure can decide: 8001
    // - 8000 gives +1, while equal or falling values give the plain sentence.
    for (const Case& c : cases) {
        CFakeSystem sys;
        sys.snapshots = {Snap(16000, c.before, 50), Snap(16000, c.after, 50)};
        RunWorkingSetOptimization(sys, sys, EnglishText);
        std::string log = A(sys.log);
        const std::string tail = std::string(c.verdict) + "\r\n" + kSep + "\r\n\r\n";
        // Has to stop the test here, because for a log shorter than the tail the unsigned
        // subtraction below would wrap and substr would throw.
        ASSERT_GE(log.size(), tail.size());
        EXPECT_EQ(log.substr(log.size() - tail.size()), tail) << c.before << " -> " << c.after;
    }
}

TEST(EngineWorkingSetRun, PausesFollowTheThreadGenerator) {
    CFakeSystem sys;
    sys.snapshots = {Snap(100, 50, 50)};
    RunWorkingSetOptimization(sys, sys, EnglishText);

    CCrtRand rnd;
    // Replays one row of dots. The second number is drawn only when the first is divisible by 3,
    // so the order and number of draws matter as much as the values: one draw too many or too few
    // would shift all later pauses. For example, draws of 9 and 65 add a pause of 10 + 65 % 30 =
    // 15 ms.
    auto row = [&](std::vector<uint32_t>& out) {
        for (int i = 0; i < 50; ++i)
            if (rnd() % 3 == 0) out.push_back(10 + rnd() % 30);
    };
    // The 10 and 1000 ms pauses outside the rows are fixed and take no number from the generator.
    // That is why one rnd can run on from the first row into the second.
    std::vector<uint32_t> expected = {10, 10, 10, 10};
    row(expected);
    expected.insert(expected.end(), {1000, 10});
    row(expected);
    expected.insert(expected.end(), {1000, 1000, 10, 10, 10});
    EXPECT_EQ(sys.sleeps, expected);
    // The random part is 0 to 29, so a row pause lies between 10 and 39 ms.
    for (uint32_t ms : sys.sleeps) EXPECT_TRUE(ms == 1000 || (ms >= 10 && ms <= 39)) << ms;
}

TEST(EngineWorkingSetRun, SystemCallsHappenWhereTheReportSaysSo) {
    CFakeSystem sys;
    sys.snapshots = {Snap(100, 50, 50)};
    RunWorkingSetOptimization(sys, sys, EnglishText);
    // Asserted rather than expected, because the lines below index up to events[4].
    ASSERT_EQ(sys.events.size(), 5u);
    const std::string head = kSep + "\r\n== Memory status BEFORE optimization ===\r\nTotal: 100 MB\r\n"
                             "Available: 50 MB\r\nUtilization: 50%\r\n\r\nOptimizing Working Sets\r\n";
    EXPECT_EQ(sys.events[0], "empty-own @" + head);
    EXPECT_EQ(sys.events[1], "enum @" + head);
    // The standby list is purged under its own heading, before the dots.
    EXPECT_EQ(sys.events[2], "purge @" + head + "Empty Standby Cache  ");
    const std::string afterRow = head + "Empty Standby Cache  " + std::string(50, '.') + "\r\n";
    EXPECT_EQ(sys.events[3], "quota @" + afterRow);
    EXPECT_EQ(sys.events[4], "trim-own-size @" + afterRow);
}

TEST(EngineWorkingSetRun, TrimsAtMost1024ProcessesAndSkipsIdZero) {
    CFakeSystem sys;
    sys.snapshots = {Snap(100, 50, 50)};
    for (uint32_t id = 0; id < 1030; ++id) sys.processes.push_back(id * 4);  // id 0 first, like the idle process
    RunWorkingSetOptimization(sys, sys, EnglishText);
    std::vector<uint32_t> expected;
    // The first 1024 entries carry the ids 0, 4, ... 4092. Without id 0 that leaves 1023 to trim:
    // the skipped entry uses up a place and isn't replaced by the next one.
    for (uint32_t id = 1; id < 1024; ++id) expected.push_back(id * 4);
    EXPECT_EQ(sys.trimmed, expected);  // entry 1025 onwards is left alone

    // The upper boundary without a zero id: all 1024 entries are trimmed, the last one included.
    CFakeSystem exact;
    exact.snapshots = {Snap(100, 50, 50)};
    for (uint32_t id = 1; id <= 1024; ++id) exact.processes.push_back(id);
    RunWorkingSetOptimization(exact, exact, EnglishText);
    EXPECT_EQ(exact.trimmed, exact.processes);
}

TEST(EngineWorkingSetRun, FailedEnumerationStillWritesTheWholeReport) {
    CFakeSystem ok, failing;
    // Both fakes get equal data, so enumFails is the only difference and the two logs can be
    // compared directly.
    ok.snapshots = failing.snapshots = {Snap(100, 50, 50)};
    ok.processes = failing.processes = {8, 12};
    failing.enumFails = true;
    RunWorkingSetOptimization(ok, ok, EnglishText);
    RunWorkingSetOptimization(failing, failing, EnglishText);
    EXPECT_TRUE(failing.trimmed.empty());
    EXPECT_EQ(A(failing.log), A(ok.log));
}

// Memory keeps moving while a run works: the figures printed are the very
// ones the verdict compares, so the report never contradicts itself.
TEST(EngineWorkingSetRun, ReportPrintsTheSnapshotsItCompares) {
    struct Case { std::vector<PhysMemSnapshot> snaps; const char* before; const char* after; const char* verdict; };
    // The later snapshots are bait for a run that reads memory again. In the second case 100 and
    // 5000 give +4900, whereas comparing 90 with 80 would report no change.
    const Case cases[] = {
        {{Snap(32000, 23568, 26), Snap(32000, 23442, 26), Snap(32000, 23489, 26), Snap(32000, 23489, 26)},
         "Available: 23568 MB", "Available: 23442 MB", "No significant change"},
        {{Snap(32000, 100, 99), Snap(32000, 5000, 84), Snap(32000, 90, 99), Snap(32000, 80, 99)},
         "Available: 100 MB", "Available: 5000 MB", "Optimization successful (+4900 MB free)"},
    };
    for (const Case& c : cases) {
        CFakeSystem sys;
        sys.snapshots = c.snaps;
        RunWorkingSetOptimization(sys, sys, EnglishText);
        const std::string log = A(sys.log);
        const size_t before = log.find("BEFORE"), after = log.find("AFTER");
        ASSERT_NE(after, std::string::npos) << log;
        // Both searches start at the heading. Equal positions mean that the first Available line
        // after it already holds the expected figure, not some later line.
        EXPECT_EQ(log.find(c.before, before), log.find("Available", before)) << log;
        EXPECT_EQ(log.find(c.after, after), log.find("Available", after)) << log;
        EXPECT_NE(log.find(kSep + "\r\n" + c.verdict + "\r\n"), std::string::npos) << log;
    }
}

// A purge the system refuses says so on its row instead of reading as done.
TEST(EngineWorkingSetRun, StandbyRowTellsWhatBecameOfThePurge) {
    struct Case { StandbyPurge purge; std::string tail; };
    const Case cases[] = {
        {StandbyPurge::Purged, ""},
        {StandbyPurge::NotPermitted, " (not emptied: administrator rights needed)"},
        {StandbyPurge::NotAvailable, " (not emptied: not supported by this system)"},
    };
    for (const Case& c : cases) {
        CFakeSystem sys;
        sys.snapshots = {Snap(100, 50, 50)};
        sys.purge = c.purge;
        RunWorkingSetOptimization(sys, sys, EnglishText);
        // An empty tail requires the line break right after the dots, so a successful purge must
        // add no remark. The following row is part of the pattern, which shows that a refused
        // purge doesn't end the run.
        EXPECT_NE(A(sys.log).find("\r\nEmpty Standby Cache  " + std::string(50, '.') + c.tail +
                                  "\r\nWaiting for System  "),
                  std::string::npos)
            << A(sys.log);
    }
}
