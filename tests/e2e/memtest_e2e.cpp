// The "Test memory" dialog of the real Mnemora.exe: opened from the Program
// menu's command, a short real test to its verdict, and the pass and the
// test keeping each other out.
#include <gtest/gtest.h>

#include <string>

#include "driver.h"
#include "support.h"
#include "main_window.h"

using namespace e2e;

namespace {

// Runs the memory test dialog in a separate process and steers it with window messages, reading
// captions and control texts back as the result. The fixture starts a copy of the program with its
// own settings file and keeps the process and main window that the helpers share. A main window
// must therefore exist before OpenDialog can post its command. A run is followed by polling the
// caption of the start button, which reads "Stop" while testing and "Start" again afterwards.
constexpr int kCmdTestMemory = 46200;
constexpr int kSize = 46203;
constexpr int kSet = 46206;
constexpr int kPasses = 46208;
constexpr int kStartStop = 46210;
constexpr int kStatus = 46213;
constexpr int kErrors = 46214;
constexpr int kCopy = 46216;
constexpr int kClose = 46218;

bool StartsWith(const std::wstring& text, const std::wstring& prefix) { return text.rfind(prefix, 0) == 0; }

class MemTestE2E : public ::testing::Test {
protected:
    void SetUp() override { Launch(""); }
    // May be called again inside a test: the earlier program is ended first, so window handles
    // taken from it are dead afterwards. A failed ASSERT here leaves just this helper, which is
    // why a test calling it must check main_ itself.
    void Launch(const std::string& ini) {
        if (process_.Valid()) TearDown();
        ASSERT_FALSE(ExePath().empty()) << "MNEMORA_EXE is not set";
        exe_ = CopyExe(L"Mnemora.exe");
        ASSERT_FALSE(exe_.empty());
        ASSERT_TRUE(WriteFileBytes(IniBeside(exe_), ini));
        process_ = Process::Start(exe_, L"");
        ASSERT_TRUE(process_.Valid());
        main_ = WaitForWindow(process_.Pid(), VisibleMainDialog(), kWindowMs);
        ASSERT_NE(main_, nullptr) << Describe(process_.Pid());
        // Does nothing in the window, but is answered by the thread that owns it, so the test goes
        // on once the program handles messages.
        Send(main_, WM_NULL, 0, 0);
    }
    // Copes with a launch that failed halfway. Clearing main_ keeps a second call from posting to
    // a window that is gone.
    void TearDown() override {
        if (main_) Post(main_, WM_SYSCOMMAND, kSysCmdExit, 0);
        if (process_.Valid()) process_.WaitExit(kExitMs);
        main_ = nullptr;
    }
    // The command is posted, so the test does not wait inside its handler. The title is part of
    // the search: a dialog in another language gives null after the timeout.
    HWND OpenDialog(const wchar_t* title = L"Test memory") {
        Post(main_, WM_COMMAND, kCmdTestMemory, 0);
        return WaitForWindow(process_.Pid(), AllOf({DialogClass(), TitleIs(title), Visible()}), kChangeMs);
    }
    // Sets an edit control of the other process (WM_SETTEXT is carried across).
    void SetText(HWND dlg, int id, const wchar_t* text) {
        // Gives up after 5 seconds, or sooner if the other thread hangs, so a stuck dialog cannot
        // block the tests.
        SendMessageTimeoutW(GetDlgItem(dlg, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                            5000, nullptr);
    }

    std::wstring exe_;
    Process process_;
    HWND main_ = nullptr;
};

TEST_F(MemTestE2E, QuickTestRunsToAVerdictThatSaysWhetherTheMemoryWasLocked) {
    HWND dlg = OpenDialog();
    ASSERT_NE(dlg, nullptr) << Describe(process_.Pid());
    EXPECT_EQ(ControlText(dlg, kStartStop), L"Start");
    EXPECT_EQ(ControlText(dlg, kClose), L"Close");
    EXPECT_FALSE(ControlText(dlg, kSize).empty());
    EXPECT_EQ(ControlText(dlg, kPasses), L"1");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, kCopy)));
    Screenshot(dlg, L"memtest_dialog");

    SetText(dlg, kSize, L"32");
    Send(GetDlgItem(dlg, kSet), CB_SETCURSEL, 0, 0);  // Quick
    ASSERT_TRUE(ClickButton(dlg, kStartStop));
    // The caption alone would already match before the run has begun. The copy button was disabled
    // at opening, so both together mean a finished run.
    ASSERT_TRUE(WaitUntil([&] { return ControlText(dlg, kStartStop) == L"Start" && IsWindowEnabled(GetDlgItem(dlg, kCopy)); },
                          60000))
        << Narrow(ControlText(dlg, kStatus));
    const std::wstring status = ControlText(dlg, kStatus);
    // Either a pass of locked memory, or the plain statement that it proves less.
    EXPECT_TRUE(status == L"No errors found" || StartsWith(status, L"No errors, but the memory could not be locked"))
        << Narrow(status);
    EXPECT_EQ(ControlText(dlg, kErrors), L"Errors: 0");
    Screenshot(dlg, L"memtest_dialog_done");
    ASSERT_TRUE(ClickButton(dlg, kClose));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dlg); }, kChangeMs));
}

TEST_F(MemTestE2E, PassCannotStartWhileTheTestRunsAndStopSaysCancelled) {
    HWND dlg = OpenDialog();
    ASSERT_NE(dlg, nullptr) << Describe(process_.Pid());
    SetText(dlg, kSize, L"64");
    SetText(dlg, kPasses, L"0");  // until stopped
    ASSERT_TRUE(ClickButton(dlg, kStartStop));
    // The refusal below can be expected only once the test is really running.
    ASSERT_TRUE(WaitUntil([&] { return ControlText(dlg, kStartStop) == L"Stop"; }, kChangeMs));

    ASSERT_TRUE(ClickButton(main_, kStart));
    EXPECT_TRUE(WaitUntil([&] { return ControlText(main_, kLog) == L"The optimization cannot start while the memory test runs"; },
                          kChangeMs))
        << Narrow(ControlText(main_, kLog));
    // An unchanged caption shows that no pass was begun behind the message.
    EXPECT_EQ(ControlText(main_, kStart), L"Start optimization");

    ASSERT_TRUE(ClickButton(dlg, kStartStop));
    // The status is read after the caption has changed back, when the stop has gone through.
    ASSERT_TRUE(WaitUntil([&] { return ControlText(dlg, kStartStop) == L"Start"; }, 30000));
    EXPECT_EQ(ControlText(dlg, kStatus), L"Cancelled: the memory was not fully tested");
    Screenshot(dlg, L"memtest_dialog_cancelled");
}

// In the user's language, scheme and zoom: German, the first dark scheme,
// the first zoom step (the dialog grows with it).
TEST_F(MemTestE2E, FollowsLanguageThemeAndZoom) {
    HWND plain = OpenDialog();
    ASSERT_NE(plain, nullptr);
    RECT plainRect{};
    GetWindowRect(plain, &plainRect);
    // Ends the first program and its dialog, so the plain size had to be measured before this.
    Launch("[Program]\r\nlng=0\r\n[Mnemora]\r\nby_theme=1\r\nm_zoom=1\r\n");
    ASSERT_NE(main_, nullptr);
    HWND dlg = OpenDialog(L"Speicher testen");
    ASSERT_NE(dlg, nullptr) << Describe(process_.Pid());
    EXPECT_EQ(ControlText(dlg, kClose), L"Schlie\u00dfen");
    EXPECT_EQ(ControlText(dlg, kStartStop), L"Start");
    EXPECT_EQ(ControlText(dlg, 46209), L"Beim ersten Fehler anhalten");
    RECT rect{};
    GetWindowRect(dlg, &rect);
    // More than a fifth wider, in whole numbers: a plain width of 500 needs at least 601.
    EXPECT_GT(rect.right - rect.left, (plainRect.right - plainRect.left) * 6 / 5);
    Screenshot(dlg, L"memtest_dialog_german_dark_zoom");
}

}  // namespace
