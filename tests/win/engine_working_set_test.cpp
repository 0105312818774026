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
        PhysMemSnapshot s = m_snaps[m_next < m_snaps.size() ? m_next : m_snaps.size() - 1];
        ++m_next;
        return s;
    }
    void Sleep(uint32_t ms) override { m_sleeps->push_back(ms); }

private:
    std::vector<PhysMemSnapshot> m_snaps;
    size_t m_next = 0;
    std::vector<uint32_t>* m_sleeps;
};

const std::string kSep(44, '=');

// Starts a run on its own thread and waits for its end.
std::string RunToEnd(std::unique_ptr<IWorkingSetSystem> sys) {
    CLogRecorder log;
    CEvent finished;
    EXPECT_TRUE(StartWorkingSetRun(&log, std::move(sys), [&] { finished.Set(); }));
    EXPECT_TRUE(finished.Wait(30000));
    return log.Text();
}

// The first draws of a thread that has never used the generator.
std::vector<int> FreshThreadDraws(int n) {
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
    std::string log = RunToEnd(std::make_unique<CScriptedSystem>(
        std::vector<PhysMemSnapshot>{{16000, 8000, 50}, {16000, 8000, 50}, {16000, 8500, 47}}, &sleeps));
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
    struct Case { uint32_t before, after; const char* verdict; };
    const Case cases[] = {
        {8000, 8001, "Optimization successful (+1 MB free)"},
        {8000, 8000, "No significant change"},
        {8000, 7000, "No significant change"},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> sleeps;
        std::string log = RunToEnd(std::make_unique<CScriptedSystem>(
            std::vector<PhysMemSnapshot>{{16000, c.before, 50}, {16000, c.before, 50}, {16000, c.after, 50}}, &sleeps));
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
    ASSERT_EQ(draws[0], 41);
    size_t next = 0;
    std::vector<uint32_t> expected = {10, 10, 10, 10};
    auto row = [&] {
        for (int i = 0; i < 50; ++i)
            if (draws[next++] % 3 == 0) expected.push_back(10 + draws[next++] % 30);
    };
    row();
    expected.insert(expected.end(), {1000, 10});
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
    const std::string total = "Total: " + std::to_string(ms.ullTotalPhys >> 20) + " MB\r\n";
    EXPECT_EQ(text.rfind(kSep + "\r\n== Memory status BEFORE optimization ===\r\n" + total, 0), 0u) << text;
    EXPECT_NE(text.find("\r\nOptimizing Working Sets\r\nEmpty Standby Cache  " + std::string(50, '.') +
                        "\r\nWaiting for System  " + std::string(50, '.') +
                        "\r\n== Memory status AFTER optimization ===\r\n" + total),
              std::string::npos)
        << text;
    bool success = text.find("\r\nOptimization successful (+") != std::string::npos;
    bool same = text.find("\r\nNo significant change\r\n") != std::string::npos;
    EXPECT_NE(success, same) << text;
}
