#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <string>

#include "framework/wstr_win.h"
#include "framework_test_env.h"
#include "mainwnd/tray_icon_win.h"

using namespace framework_test;

namespace {

class TrayIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureEnvironment();
        owner_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(owner_, nullptr);
        icon_.SetOwner(owner_);
    }
    void TearDown() override {
        icon_.Remove();
        DestroyWindow(owner_);
    }
    // What the shell says, asked independently of the class.
    bool ShellHasIcon(UINT id) {
        NOTIFYICONDATAW nid{};
        nid.cbSize = sizeof(nid);
        nid.hWnd = owner_;
        nid.uID = id;
        nid.uFlags = NIF_MESSAGE;
        nid.uCallbackMessage = CTrayIcon::kCallbackMessage;
        return Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
    }
    void ShellDelete(UINT id) {
        NOTIFYICONDATAW nid{};
        nid.cbSize = sizeof(nid);
        nid.hWnd = owner_;
        nid.uID = id;
        Shell_NotifyIconW(NIM_DELETE, &nid);
    }
    bool WaitFor(bool present, UINT id, DWORD ms) {
        const DWORD end = GetTickCount() + ms;
        do {
            if (ShellHasIcon(id) == present) return true;
            Pump(20);
        } while (static_cast<int>(end - GetTickCount()) > 0);
        return ShellHasIcon(id) == present;
    }

    HWND owner_ = nullptr;
    CTrayIcon icon_;
};

TEST_F(TrayIconTest, AddRefreshAndRemove) {
    EXPECT_FALSE(icon_.IconExists());
    icon_.AddIcon(100, u"Mnemora", false);
    EXPECT_TRUE(ShellHasIcon(100));
    EXPECT_TRUE(icon_.IconExists());
    // Still there: the refresh's add fails and its update keeps the icon.
    icon_.RefreshIcon();
    EXPECT_TRUE(icon_.IconExists());
    // Lost by the shell: refreshing adds it again.
    ShellDelete(100);
    EXPECT_FALSE(icon_.IconExists());
    icon_.RefreshIcon();
    EXPECT_TRUE(ShellHasIcon(100));
    icon_.Remove();
    EXPECT_FALSE(ShellHasIcon(100));
    // After the end nothing brings it back.
    icon_.RefreshIcon();
    EXPECT_FALSE(ShellHasIcon(100));
}

TEST_F(TrayIconTest, TooltipIsCutToTheStoredCapacity) {
    const std::u16string longTip(1500, u'm');
    icon_.AddIcon(100, longTip, false);
    EXPECT_EQ(std::u16string(U(icon_.Tooltip())), longTip.substr(0, CTrayIcon::kTooltipCapacity - 1));
    EXPECT_TRUE(ShellHasIcon(100));
}

TEST_F(TrayIconTest, WatchdogPutsALostIconBackAndNeverAfterTheEnd) {
    icon_.SetWatchdogPeriod(50);
    icon_.AddIcon(100, u"Mnemora", true);
    // The watchdog makes the first add; the caller does not wait for the shell.
    ASSERT_TRUE(WaitFor(true, 100, 3000)) << "the watchdog did not add the icon";
    ShellDelete(100);
    EXPECT_TRUE(WaitFor(true, 100, 3000)) << "the watchdog did not re-add the icon";
    icon_.Remove();
    EXPECT_FALSE(ShellHasIcon(100));
    // Many watchdog periods later the icon is still gone.
    Pump(500);
    EXPECT_FALSE(ShellHasIcon(100));
}

// A notification area that stops answering the watchdog: the first shell call
// from another thread than the test's hangs until released; every other call
// succeeds at once.
struct HangingShell {
    static inline DWORD testThread = 0;
    static inline HANDLE entered = nullptr;
    static inline HANDLE release = nullptr;
    static inline std::atomic<bool> hungCallReturned{false};
    static inline std::atomic<int> foreignCalls{0};
    static BOOL WINAPI Call(DWORD, PNOTIFYICONDATAW) {
        if (GetCurrentThreadId() == testThread || foreignCalls++ > 0) return TRUE;
        SetEvent(entered);
        WaitForSingleObject(release, 60000);
        hungCallReturned = true;
        return TRUE;
    }
};

DWORD WINAPI RemoveOnThread(void* icon) {
    static_cast<CTrayIcon*>(icon)->Remove();
    return 0;
}

TEST_F(TrayIconTest, HungNotificationAreaDoesNotHoldUpTheEnd) {
    HangingShell::testThread = GetCurrentThreadId();
    HangingShell::entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HangingShell::release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HangingShell::hungCallReturned = false;
    HangingShell::foreignCalls = 0;
    icon_.SetShellCall(&HangingShell::Call);
    icon_.SetWatchdogPeriod(10);
    icon_.AddIcon(100, u"Mnemora", true);
    ASSERT_EQ(WaitForSingleObject(HangingShell::entered, 10000), WAIT_OBJECT_0) << "the watchdog never asked the shell";

    // The end, while the watchdog's call is stuck in the shell.
    HANDLE ender = CreateThread(nullptr, 0, RemoveOnThread, &icon_, 0, nullptr);
    ASSERT_NE(ender, nullptr);
    const bool ended = WaitForSingleObject(ender, 20000) == WAIT_OBJECT_0;
    const bool stillHung = !HangingShell::hungCallReturned;
    SetEvent(HangingShell::release);
    WaitForSingleObject(ender, INFINITE);
    CloseHandle(ender);
    EXPECT_TRUE(ended) << "Remove waited for the hung shell call";
    EXPECT_TRUE(stillHung) << "Remove returned only after the shell call did";

    icon_.SetShellCall(nullptr);
    CloseHandle(HangingShell::entered);
    CloseHandle(HangingShell::release);
}

// A shell that takes its time: the watchdog's add is carried out only after
// the end's delete went through, as a busy notification area may do.
struct SlowShell {
    static inline DWORD testThread = 0;
    static inline HANDLE addEntered = nullptr;
    static inline HANDLE deleted = nullptr;
    static inline std::atomic<bool> present{false};
    static BOOL WINAPI Call(DWORD message, PNOTIFYICONDATAW) {
        const bool watchdog = GetCurrentThreadId() != testThread;
        switch (message) {
        case NIM_MODIFY: return watchdog ? FALSE : present.load();  // the watchdog finds the icon lost
        case NIM_ADD:
            if (watchdog) {
                SetEvent(addEntered);
                WaitForSingleObject(deleted, 10000);
            }
            present = true;
            return TRUE;
        case NIM_DELETE:
            present = false;
            SetEvent(deleted);
            return TRUE;
        default: return FALSE;
        }
    }
};

TEST_F(TrayIconTest, AnAddStillInTheShellAtTheEndIsUndone) {
    SlowShell::testThread = GetCurrentThreadId();
    SlowShell::addEntered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SlowShell::deleted = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SlowShell::present = false;
    icon_.SetShellCall(&SlowShell::Call);
    icon_.SetWatchdogPeriod(10);
    icon_.AddIcon(100, u"Mnemora", true);
    ASSERT_EQ(WaitForSingleObject(SlowShell::addEntered, 10000), WAIT_OBJECT_0) << "the watchdog never added";
    EXPECT_FALSE(SlowShell::present) << "the add was not left to the watchdog";
    icon_.Remove();  // its delete lets the watchdog's add through afterwards
    EXPECT_FALSE(SlowShell::present) << "the icon came back after the end";
    icon_.SetShellCall(nullptr);
    CloseHandle(SlowShell::addEntered);
    CloseHandle(SlowShell::deleted);
}

TEST(TrayMenu, ProgramPopupIsBorrowedAndSurvivesTheMenu) {
    EnsureEnvironment();
    HMENU program = CreatePopupMenu();
    AppendMenuW(program, MF_STRING, 32916, L"E&xit");
    HMENU menu = CTrayIcon::BuildTrayMenu(program);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 5);
    EXPECT_EQ(GetSubMenu(menu, 0), program);
    wchar_t text[128] = {};
    GetMenuStringW(menu, 0, text, 128, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(text), std::wstring(W(LangText(67))) + L"\t>>");
    EXPECT_EQ(GetMenuItemID(menu, 2), 32916u);
    EXPECT_EQ(GetMenuItemID(menu, 4), 32921u);
    GetMenuStringW(menu, 4, text, 128, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(text), W(AppInfoText(19)));
    EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
    CTrayIcon::DestroyTrayMenu(menu);
    EXPECT_FALSE(IsMenu(menu));
    EXPECT_TRUE(IsMenu(program));  // still the command bar's
    DestroyMenu(program);
}

TEST(TrayWindow, HideBringToFrontAndForceForeground) {
    EnsureEnvironment();
    // No system menu: the synthetic Alt release must not open a menu in this bare window
    // (the program's dialogs have the command bar's keyboard hook for that).
    HWND a = CreateWindowExW(0, L"STATIC", L"a", WS_POPUP | WS_CAPTION | WS_VISIBLE, 50, 50, 200, 150, nullptr,
                             nullptr, nullptr, nullptr);
    {
        ForeignForeground other;
        Pump(100);
        ASSERT_EQ(GetForegroundWindow(), other.Window());
        CTrayIcon::ForceForeground(a);
        Pump(100);
        EXPECT_EQ(GetForegroundWindow(), a);
        EXPECT_EQ(GetAsyncKeyState(VK_MENU) & 0x8000, 0) << "the synthetic Alt stayed down";
        CTrayIcon::ForceForeground(reinterpret_cast<HWND>(0x1234));  // not a window: nothing

        CTrayIcon::HideToTray(a, true);
        EXPECT_FALSE(IsWindowVisible(a));
        SetForegroundWindow(other.Window());
        Pump(100);
        CTrayIcon::BringToFront(a);
        Pump(100);
        EXPECT_TRUE(IsWindowVisible(a));
        EXPECT_EQ(GetForegroundWindow(), a);
    }
    DestroyWindow(a);
}

}  // namespace
