/*
 * Runs the working set optimization on its own thread and checks its report, its pauses and its
 * handling of the purge privilege. Most tests pass a CScriptedSystem, which replaces the memory
 * figures, the sleeps and the standby purge and inherits the rest, and RunToEnd collects the log
 * once the end callback has fired. One test uses the real system object and follows the log by
 * polling instead. The language index is shared state, so the fixture sets English before each
 * test.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/working_set_run_win.h"
#include "engine_win_test_util.h"

using namespace engine_test;

namespace {

// The real system calls, with scripted figures and no waiting.
class CScriptedSystem : public CSystemWorkingSet {
public:
    CScriptedSystem(std::vector<PhysMemSnapshot> snaps, std::vector<uint32_t>* sleeps)
        : m_snaps(std::move(snaps)), m_sleeps(sleeps) {}
    PhysMemSnapshot Snapshot() override {
        // Past the end of the script the last snapshot repeats, so a single entry gives equal
        // figures before and after. The list must not be empty, since size() - 1 would wrap.
        PhysMemSnapshot s = m_snaps[m_next < m_snaps.size() ? m_next : m_snaps.size() - 1];
        ++m_next;
        return s;
    }
    // Called in place of a real pause. The vector belongs to the test and has to outlive the run,
    // which hands this object's ownership away.
    void Sleep(uint32_t ms) override { m_sleeps->push_back(ms); }
    StandbyPurge PurgeStandbyList() override { return purge; }

    StandbyPurge purge = StandbyPurge::Purged;

private:
    std::vector<PhysMemSnapshot> m_snaps;
    size_t m_next = 0;
    std::vector<uint32_t>* m_sleeps;
};

// Parentheses matter here: braces would make a string of two characters instead of 44 equal signs.
const std::string kSep(44, '=');

// Starts a run on its own thread and waits for its end.
std::string RunToEnd(std::unique_ptr<IWorkingSetSystem> sys) {
    // The run reaches both locals by address, so the wait for the end callback is what keeps them
    // alive while it writes.
    CLogRecorder log;
    CEvent finished;
    EXPECT_TRUE(StartWorkingSetRun(&log, std::move(sys), [&] { finished.Set(); }));
    EXPECT_TRUE(finished.Wait(30000));
    return log.Text();
}

// The first draws of a thread that has never used the generator.
std::vector<int> FreshThreadDraws(int n) {
    // The C runtime keeps the state of rand() per thread, so a new thread starts from the default
    // seed. The join comes before the return because the lambda fills the local vector by
    // reference.
    std::vector<int> draws;
    std::thread([&] {
        for (int i = 0; i < n; ++i) draws.push_back(std::rand());
    }).join();
    return draws;
}

class WorkingSetRun : public ::testing::Test {
protected:
    void SetUp() override { UseEnglishTexts(); }
};

}  // namespace

TEST_F(WorkingSetRun, ReportWithEnglishTexts) {
    std::vector<uint32_t> sleeps;
    // Two snapshots, one before and one after: 8500 - 8000 gives the +500 MB in the verdict.
    std::string log = RunToEnd(std::make_unique<CScriptedSystem>(
        std::vector<PhysMemSnapshot>{{16000, 8000, 50}, {16000, 8500, 47}}, &sleeps));
    const std::string dots(50, '.');
    EXPECT_EQ(log, kSep + "\r\n"
                   "== Memory status BEFORE optimization ===\r\n"
                   "Total: 16000 MB\r\nAvailable: 8000 MB\r\nUtilization: 50%\r\n"
                   "\r\n"
                   "Optimizing Working Sets\r\n"
                   "Empty Standby Cache  " + dots + "\r\n"
                   "Waiting for System  " + dots + "\r\n"
                   "== Memory status AFTER optimization ===\r\n"
                   "Total: 16000 MB\r\nAvailable: 8500 MB\r\nUtilization: 47%\r\n"
                   "\r\n" + kSep + "\r\n"
                   "Optimization successful (+500 MB free)\r\n" + kSep + "\r\n\r\n");
}

TEST_F(WorkingSetRun, Verdicts) {
    // Only the available memory differs between the snapshots. A gain of 1 MB already counts as
    // success, while a loss of 1000 MB reads the same as no change and shows no negative figure.
    struct Case { uint32_t before, after; const char* verdict; };
    const Case cases[] = {
        {8000, 8001, "Optimization successful (+1 MB free)"},
        {8000, 8000, "No significant change"},
        {8000, 7000, "No significant change"},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> sleeps;
        std::string log = RunToEnd(std::make_unique<CScriptedSystem>(
            std::vector<PhysMemSnapshot>{{16000, c.before, 50}, {16000, c.after, 50}}, &sleeps));
        EXPECT_NE(log.find("\r\n" + kSep + "\r\n" + c.verdict + "\r\n" + kSep + "\r\n\r\n"), std::string::npos)
            << c.before << " -> " << c.after << "\n" << log;
    }
}

// The rows' rhythm comes from the run thread's own generator, untouched by
// what other threads drew before.
TEST_F(WorkingSetRun, RhythmOfAFreshThreadGenerator) {
    for (int i = 0; i < 17; ++i) std::rand();  // this thread's draws must not matter
    std::vector<uint32_t> sleeps;
    RunToEnd(std::make_unique<CScriptedSystem>(std::vector<PhysMemSnapshot>{{100, 50, 50}}, &sleeps));

    std::vector<int> draws = FreshThreadDraws(400);
    // Checks the assumption about the default seed first, so a different generator fails here and
    // not in the long comparison below.
    ASSERT_EQ(draws[0], 41);
    size_t next = 0;
    std::vector<uint32_t> expected = {10, 10, 10, 10};
    // Each of a row's 50 steps takes one draw, and a multiple of 3 takes a second one for a pause
    // of 10 to 39 ms. The first draw, 41, leaves a remainder of 2 and adds no pause. Two rows need
    // at most 200 draws, well within the 400 fetched.
    auto row = [&] {
        for (int i = 0; i < 50; ++i)
            if (draws[next++] % 3 == 0) expected.push_back(10 + draws[next++] % 30);
    };
    row();
    expected.insert(expected.end(), {1000, 10});
    // The second row continues the same stream of draws; next is not reset.
    row();
    expected.insert(expected.end(), {1000, 1000, 10, 10, 10});
    EXPECT_EQ(sleeps, expected);
}

// One run as the product makes it: real figures, real calls, real pauses.
TEST_F(WorkingSetRun, RealRunOnThisMachine) {
    MEMORYSTATUSEX ms{};
    ms.dwLength = sizeof ms;
    ASSERT_TRUE(GlobalMemoryStatusEx(&ms));
    CLogRecorder log;
    std::string text;
    ASSERT_TRUE(StartWorkingSetRun(&log, std::make_unique<CSystemWorkingSet>(), nullptr));
    ASSERT_TRUE(WaitUntil([&] {
        text = log.Text();
        return text.size() > 4 && text.compare(text.size() - 4, 4, "\r\n\r\n") == 0;
    }, 30000)) << text;
    // The shift by 20 turns bytes into whole megabytes: 17179869184 bytes become 16384 MB.
    const std::string total = "Total: " + std::to_string(ms.ullTotalPhys >> 20) + " MB\r\n";
    EXPECT_EQ(text.rfind(kSep + "\r\n== Memory status BEFORE optimization ===\r\n" + total, 0), 0u) << text;
    // Without the privilege (or on a system without the call) the standby
    // row says so.
    const std::string row = "\r\nOptimizing Working Sets\r\nEmpty Standby Cache  " + std::string(50, '.');
    const std::string next = "\r\nWaiting for System  " + std::string(50, '.') +
                             "\r\n== Memory status AFTER optimization ===\r\n" + total;
    const bool purged = text.find(row + next) != std::string::npos;
    const bool refused = text.find(row + " (not emptied: administrator rights needed)" + next) != std::string::npos ||
                         text.find(row + " (not emptied: not supported by this system)" + next) != std::string::npos;
    EXPECT_TRUE(purged || refused) << text;
    bool success = text.find("\r\nOptimization successful (+") != std::string::npos;
    bool same = text.find("\r\nNo significant change\r\n") != std::string::npos;
    // Comparing the two flags for inequality demands exactly one of the verdicts.
    EXPECT_NE(success, same) << text;
}

namespace {
// Attributes of a privilege in the own process token; -1 when it lacks it.
long PrivilegeAttributes(const wchar_t* name) {
    HANDLE token = nullptr;
    // -2 keeps a token that could not be opened apart from a missing privilege. A privilege that
    // is present but disabled gives 0.
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return -2;
    LUID luid{};
    LookupPrivilegeValueW(nullptr, name, &luid);
    DWORD size = 0;
    // The first call has no buffer and only reports the size that the second call needs.
    GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
    std::vector<BYTE> buffer(size ? size : 1);
    long result = -1;
    if (GetTokenInformation(token, TokenPrivileges, buffer.data(), size, &size)) {
        const auto* tp = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
        for (DWORD i = 0; i < tp->PrivilegeCount; ++i)
            if (tp->Privileges[i].Luid.LowPart == luid.LowPart && tp->Privileges[i].Luid.HighPart == luid.HighPart)
                result = static_cast<long>(tp->Privileges[i].Attributes & SE_PRIVILEGE_ENABLED);
    }
    CloseHandle(token);
    return result;
}
}  // namespace

// The purge enables the privilege it needs only for itself: afterwards the
// token is as it was, whether the purge happened or was refused.
TEST_F(WorkingSetRun, StandbyPurgeLeavesThePrivilegeAsItWas) {
    const wchar_t* name = L"SeProfileSingleProcessPrivilege";
    const long before = PrivilegeAttributes(name);
    const StandbyPurge result = PurgeStandbyMemory();
    EXPECT_EQ(PrivilegeAttributes(name), before) << static_cast<int>(result);
    {
        // The inner block ends the scope's lifetime before the last check, which expects its
        // destructor to have restored the token.
        CPrivilegeScope scope(name);
        // An account without the privilege cannot enable it, so the enabled state is checked only
        // when the scope reports success.
        if (scope.Enabled()) EXPECT_EQ(PrivilegeAttributes(name), long{SE_PRIVILEGE_ENABLED});
    }
    EXPECT_EQ(PrivilegeAttributes(name), before);
}

// The refused purge in the user's language, through the run's system seam.
TEST_F(WorkingSetRun, RefusedPurgeInTheUsersLanguage) {
    std::vector<uint32_t> sleeps;
    auto sys = std::make_unique<CScriptedSystem>(std::vector<PhysMemSnapshot>{{100, 50, 50}}, &sleeps);
    // Set through the concrete type, before ownership moves to the run as an interface pointer.
    sys->purge = StandbyPurge::NotPermitted;
    SetLangIndex(CLangArchive::kGerman);
    std::string log = RunToEnd(std::move(sys));
    // RunToEnd has waited for the run by now, so the switch back does not mix languages in the
    // log.
    SetLangIndex(CLangArchive::kEnglish);
    // "Standby-Cache leeren  ..... (nicht geleert: Administratorrechte erforderlich)"
    EXPECT_NE(log.find("Standby-Cache leeren  " + std::string(50, '.') +
                       " (nicht geleert: Administratorrechte erforderlich)\r\n"),
              std::string::npos)
        << log;
}
