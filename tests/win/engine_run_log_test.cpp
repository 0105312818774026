/*
 * Runs the run log's append functions against a real multiline EDIT control, both through its
 * window handle and through CEditLogSink. The fixture creates the control on the test thread, and
 * Text() reads it back as narrow text. The threaded test therefore has to pump messages while its
 * writers append.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "engine/run_log_win.h"
#include "engine_win_test_util.h"

using namespace engine_test;

namespace {

class RunLog : public ::testing::Test {
protected:
    void SetUp() override {
        edit_ = CreateWindowExW(0, L"EDIT", L"", WS_POPUP | ES_MULTILINE | ES_READONLY | WS_VSCROLL, 0, 0, 300, 100,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(edit_, nullptr);
    }
    void TearDown() override { DestroyWindow(edit_); }
    std::string Text() {
        // The length excludes the terminating null that GetWindowTextW writes, hence one extra
        // character that is cut off again.
        int n = GetWindowTextLengthW(edit_);
        std::wstring w(n + 1, L'\0');
        GetWindowTextW(edit_, w.data(), n + 1);
        w.resize(n);
        return A(U(w.c_str()));
    }
    HWND edit_ = nullptr;
};

}  // namespace

TEST_F(RunLog, AppendsAtTheEndWhereverTheCaretIs) {
    LogAppend(edit_, u"Total: ");
    LogNumber(edit_, -42);
    LogNewLine(edit_);
    SendMessageW(edit_, EM_SETSEL, 0, 0);  // the user clicked at the start
    CEditLogSink sink(edit_);
    LogAppend(&sink, u"next");
    LogNumber(&sink, 2147483647);
    EXPECT_EQ(Text(), "Total: -42\r\nnext2147483647");
    EXPECT_EQ(SendMessageW(edit_, EM_CANUNDO, 0, 0), 0);  // inserted without undo
}

// Appends from two threads at once: each append stays whole.
TEST_F(RunLog, ConcurrentAppendsDoNotTear) {
    CEditLogSink sink(edit_);
    const int kLines = 150;
    std::atomic<int> done{0};
    auto writer = [&](const char16_t* line) {
        for (int i = 0; i < kLines; ++i) LogAppend(&sink, line);
        // Raised after a writer's last append, so a count of 2 means neither thread needs the
        // control any more and the joins are short.
        ++done;
    };
    std::thread a(writer, u"AAAAAAAA\r\n"), b(writer, u"BBBBBBBB\r\n");
    // The edit control belongs to this thread, which must keep serving it.
    ASSERT_TRUE(WaitUntil([&] { return done == 2; }, 60000));
    a.join();
    b.join();
    std::string text = Text();
    int as = 0, bs = 0;
    // Both lines are 8 letters plus CR LF, so multiples of 10 must start a whole line.
    for (size_t at = 0; at < text.size(); at += 10) {
        std::string line = text.substr(at, 10);
        if (line == "AAAAAAAA\r\n") ++as;
        else if (line == "BBBBBBBB\r\n") ++bs;
        else FAIL() << "torn line at " << at << ": " << line;
    }
    EXPECT_EQ(as, kLines);
    EXPECT_EQ(bs, kLines);
}
