// Used by scripts/run.sh on a machine without a display (so it is disabled in
// test runs): starts the program as a user would, waits for its main window,
// saves a picture of it and ends it through its own exit command.
#include <gtest/gtest.h>

#include <cstdio>

#include "driver.h"

using namespace e2e;

TEST(RunSnapshot, DISABLED_MainWindow) {
    std::wstring exe = CopyExe(L"Mnemora.exe");
    ASSERT_FALSE(exe.empty()) << "MNEMORA_EXE / MNEMORA_BUILD not set or exe missing";
    Process p = Process::Start(exe, Env(L"MNEMORA_RUN_ARGS"));
    ASSERT_TRUE(p.Valid());
    HWND main = WaitForWindow(
        p.Pid(), AllOf({ClassIs(L"#32770"), TitleStartsWith(L"Mnemora"), Visible()}), 60000);
    ASSERT_NE(main, nullptr) << "the main window did not appear";
    // Let the first timer ticks fill in the figures before the picture.
    Sleep(1500);
    std::wstring path = Screenshot(main, L"run_main_window");
    ASSERT_FALSE(path.empty());
    std::printf("main window \"%s\" saved to %s\n", Narrow(TextOf(main)).c_str(), Narrow(path).c_str());

    ASSERT_TRUE(Post(main, WM_SYSCOMMAND, 17, 0));  // the program's own exit command
    auto code = p.WaitExit(15000);
    ASSERT_TRUE(code.has_value()) << "the program did not end";
    EXPECT_EQ(*code, 0u);
}
