#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/dlg_base_win.h"
#include "framework/layout.h"
#include "framework/wstr_win.h"
#include "framework_test_env.h"
#include "launch_recorder.h"
#include "mainwnd/tray_icon_win.h"

using namespace framework_test;

namespace {

// A dialog of the framework over the test template, with a window of our own
// whose reflected messages are recorded.
class TestDialog : public CDlgBase {
public:
    using CDlgBase::trayMode;

    HWND Open() {
        bytes_ = TestTemplate();
        HWND hwnd = CreateFromMemory(1, bytes_.data(), bytes_.size());
        if (hwnd) SetWindowSubclass(GetDlgItem(hwnd, kIdTarget), Record, 1, reinterpret_cast<DWORD_PTR>(this));
        return hwnd;
    }

    bool RouteMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (msg == WM_INITDIALOG) sawInit = true;
        if (msg == WM_ENTERMENULOOP) {
            sawMenuLoop = true;
            EndMenu();  // leave it again so a failing test does not hang
        }
        return CDlgBase::RouteMessage(msg, wParam, lParam, result);
    }
    void OnTimer(UINT_PTR id) override { timers.push_back(id); }

    std::vector<UINT> reflected;  // messages the target control received reflected
    std::vector<UINT_PTR> timers;
    bool sawInit = false;
    bool sawMenuLoop = false;
    LRESULT answer = 0x5A5A;  // what the target answers to a reflected message

private:
    static LRESULT CALLBACK Record(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self) {
        auto* dlg = reinterpret_cast<TestDialog*>(self);
        if (msg >= kReflectOffset && msg < kReflectOffset + WM_USER) {
            dlg->reflected.push_back(msg);
            return dlg->answer;
        }
        return DefSubclassProc(hwnd, msg, wParam, lParam);
    }

    std::vector<uint8_t> bytes_;
};


class FrameworkDialog : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureEnvironment();
        SetSharedCommandHandler(nullptr);
    }
    void TearDown() override {
        if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
        int code;
        while (TakeQuit(&code)) {
        }
        Pump(0);
    }
    void Open() {
        hwnd_ = dlg_.Open();
        ASSERT_NE(hwnd_, nullptr);
        ShowWindow(hwnd_, SW_SHOW);
        Pump(50);
        TakePostedCommand(hwnd_);
    }

    IniFile ini_;
    launch_test::RecordingLauncher launches_;  // RestartSelf's starts
    TestDialog dlg_;
    HWND hwnd_ = nullptr;
};

TEST_F(FrameworkDialog, FirstMessageBindsTheWindowAndInitialisationRuns) {
    Open();
    EXPECT_TRUE(dlg_.sawInit);
    EXPECT_EQ(dlg_.Window(), hwnd_);
    // The window's procedure is now the one the object hands out.
    EXPECT_EQ(GetWindowLongPtrW(hwnd_, DWLP_DLGPROC), reinterpret_cast<LONG_PTR>(dlg_.DialogProcedure()));
    // English title with this build's architecture marker; the menu is in the command bar.
    wchar_t title[256] = {};
    GetWindowTextW(hwnd_, title, 256);
    const std::wstring expected = std::wstring(W(AppInfoText(19))) + L" ";
    EXPECT_EQ(std::wstring(title).rfind(expected, 0), 0u) << Narrow(title);
    BOOL wow64 = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow64);
    const wchar_t* arch = sizeof(void*) == 8 ? L"(x64)" : wow64 ? L"(x32)(wow64)" : L"(x32)";
    EXPECT_NE(std::wstring(title).find(arch), std::wstring::npos) << Narrow(title);
    if (sizeof(void*) == 8) EXPECT_EQ(std::wstring(title).find(L"wow64"), std::wstring::npos) << Narrow(title);
    ASSERT_NE(dlg_.CmdBar().Menu(), nullptr);
    EXPECT_EQ(GetMenu(hwnd_), nullptr);
    // One bar button per top-level item: Program, Info, Language.
    EXPECT_EQ(SendMessageW(dlg_.CmdBar().MenuBar(), TB_BUTTONCOUNT, 0, 0), GetMenuItemCount(dlg_.CmdBar().Menu()));
    // Right-hand buttons in order: to tray, exit, help.
    HWND right = dlg_.CmdBar().RightBar();
    ASSERT_NE(right, nullptr);
    std::vector<int> ids;
    for (int i = 0; i < SendMessageW(right, TB_BUTTONCOUNT, 0, 0); ++i) {
        TBBUTTON b{};
        SendMessageW(right, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&b));
        ids.push_back(b.idCommand);
    }
    EXPECT_EQ(ids, (std::vector<int>{IDCANCEL, kCmdExit, kCmdHelp}));
    wchar_t text[64] = {};
    SendMessageW(right, TB_GETBUTTONTEXTW, kCmdExit, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::wstring(text), L"# " + std::wstring(W(LangText(7))));
    // The status line became the maker's link.
    GetDlgItemTextW(hwnd_, 1009, text, 64);
    EXPECT_EQ(std::wstring(text), L"Tallowmere");
}

std::vector<WORD>& DispatchedIds() {
    static std::vector<WORD> ids;
    return ids;
}
// Commands (notification code 0) that reach the shared handler.
bool RecordDispatch(CDlgBase&, WPARAM wParam, LPARAM) {
    if (HIWORD(wParam) == 0) DispatchedIds().push_back(LOWORD(wParam));
    return false;
}

TEST_F(FrameworkDialog, EnterDoesNothingAndEscHidesToTheTray) {
    Open();
    DispatchedIds().clear();
    SetSharedCommandHandler(&RecordDispatch);
    ASSERT_TRUE(IsWindowVisible(hwnd_));
    HWND edit = GetDlgItem(hwnd_, kIdEdit);
    SetFocus(edit);
    // Real key presses, through the loop's filter into the dialog's keyboard handling.
    PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
    PostMessageW(edit, WM_KEYUP, VK_RETURN, 0xC0000001);
    int code = -1;
    EXPECT_FALSE(Pump(200, &code));
    EXPECT_TRUE(IsWindow(hwnd_));
    EXPECT_TRUE(IsWindowVisible(hwnd_));
    // Enter is claimed before any command handler sees it.
    EXPECT_TRUE(DispatchedIds().empty());
    PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_FALSE(Pump(600, &code));
    EXPECT_TRUE(IsWindow(hwnd_));
    EXPECT_FALSE(IsWindowVisible(hwnd_));
    // The close box is the same command.
    ShowWindow(hwnd_, SW_SHOW);
    SendMessageW(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(Pump(600, &code));
    EXPECT_TRUE(IsWindow(hwnd_));
    EXPECT_FALSE(IsWindowVisible(hwnd_));
}

TEST_F(FrameworkDialog, EscWithoutTrayModeAsksForExit) {
    Open();
    dlg_.trayMode = false;
    SendMessageW(hwnd_, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(TakePostedCommand(hwnd_), static_cast<WPARAM>(kCmdExit));
    EXPECT_TRUE(IsWindowVisible(hwnd_));
}

TEST_F(FrameworkDialog, ActivationMessageRaisesOrEndsTheInstance) {
    Open();
    const UINT act = App().ActivationMessage;
    ShowWindow(hwnd_, SW_HIDE);
    EXPECT_EQ(SendMessageW(hwnd_, act, 0, 0), static_cast<LRESULT>(act));
    EXPECT_TRUE(IsWindowVisible(hwnd_));
    EXPECT_EQ(TakePostedCommand(hwnd_), static_cast<WPARAM>(kCmdBringToFront));
    int code = -1;
    EXPECT_FALSE(TakeQuit(&code));
    // Both parameters carrying the message: the instance ends, the window stays.
    EXPECT_EQ(SendMessageW(hwnd_, act, act, act), 1);
    ASSERT_TRUE(TakeQuit(&code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(IsWindow(hwnd_));
}

TEST_F(FrameworkDialog, PrivateSystemCommands) {
    Open();
    // 18: visible -> hidden; hidden -> shown and brought to the front.
    SendMessageW(hwnd_, WM_SYSCOMMAND, kSysCmdTray, 0);
    EXPECT_FALSE(IsWindowVisible(hwnd_));
    EXPECT_EQ(TakePostedCommand(hwnd_), 0u);
    SendMessageW(hwnd_, WM_SYSCOMMAND, kSysCmdTray, 0);
    EXPECT_TRUE(IsWindowVisible(hwnd_));
    EXPECT_EQ(TakePostedCommand(hwnd_), static_cast<WPARAM>(kCmdBringToFront));
    // Without tray mode 18 is not the framework's.
    dlg_.trayMode = false;
    SendMessageW(hwnd_, WM_SYSCOMMAND, kSysCmdTray, 0);
    EXPECT_TRUE(IsWindowVisible(hwnd_));
    EXPECT_EQ(TakePostedCommand(hwnd_), 0u);
    // 17: the exit command closes the application with code 0.
    SendMessageW(hwnd_, WM_SYSCOMMAND, kSysCmdExit, 0);
    EXPECT_FALSE(IsWindow(hwnd_));
    int code = -1;
    ASSERT_TRUE(TakeQuit(&code));
    EXPECT_EQ(code, 0);
}

TEST_F(FrameworkDialog, TrayIconClicksToggleTheWindow) {
    Open();
    SendMessageW(hwnd_, kTrayCallbackMessage, 100, WM_LBUTTONDOWN);
    EXPECT_FALSE(IsWindowVisible(hwnd_));
    EXPECT_EQ(TakePostedCommand(hwnd_), 0u);
    SendMessageW(hwnd_, kTrayCallbackMessage, 100, WM_LBUTTONDOWN);
    EXPECT_TRUE(IsWindowVisible(hwnd_));
    EXPECT_EQ(TakePostedCommand(hwnd_), static_cast<WPARAM>(kCmdBringToFront));
    // The posted command itself brings the window up.
    ShowWindow(hwnd_, SW_HIDE);
    SendMessageW(hwnd_, WM_COMMAND, kCmdBringToFront, 0);
    EXPECT_TRUE(IsWindowVisible(hwnd_));
}

TEST_F(FrameworkDialog, BringToFrontTakesTheForegroundWithoutStartingMenuMode) {
    Open();
    ForeignForeground other;
    Pump(100);
    ASSERT_EQ(GetForegroundWindow(), other.Window());
    SendMessageW(hwnd_, WM_COMMAND, kCmdBringToFront, 0);
    Pump(300);
    EXPECT_EQ(GetForegroundWindow(), hwnd_);
    EXPECT_TRUE(IsWindowVisible(hwnd_));
    // The synthetic Alt release that lets it take the foreground opens no menu.
    EXPECT_FALSE(dlg_.sawMenuLoop);
}

TEST_F(FrameworkDialog, ChildNotificationsAreReflectedWithTheControlsAnswer) {
    Open();
    HWND target = GetDlgItem(hwnd_, kIdTarget);
    const int id = kIdTarget;
    HDC dc = GetDC(hwnd_);
    NMHDR nm{target, static_cast<UINT_PTR>(id), static_cast<UINT>(NM_CLICK)};
    DRAWITEMSTRUCT dis{};
    dis.CtlID = id;
    struct Case {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
        bool direct;  // the answer is the procedure's return value itself
    };
    const Case cases[] = {
        {WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(target), false},
        {WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&nm), false},
        {WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, id), reinterpret_cast<LPARAM>(target), false},
        {WM_PARENTNOTIFY, MAKEWPARAM(WM_LBUTTONDOWN, id), MAKELPARAM(5, 5), false},
        {WM_DRAWITEM, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&dis), false},
        {WM_HSCROLL, SB_LINELEFT, reinterpret_cast<LPARAM>(target), false},
        {WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(target), true},
        {WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(target), true},
    };
    for (const Case& c : cases) {
        dlg_.reflected.clear();
        const LRESULT r = SendMessageW(hwnd_, c.msg, c.wParam, c.lParam);
        EXPECT_EQ(dlg_.reflected, std::vector<UINT>{c.msg + kReflectOffset}) << std::hex << c.msg;
        EXPECT_EQ(r, dlg_.answer) << std::hex << c.msg;
    }
    // Nothing to reflect to: an id of 0, a window that is not our child.
    dlg_.reflected.clear();
    SendMessageW(hwnd_, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    HWND stranger = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(stranger));
    SendMessageW(hwnd_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(stranger));
    EXPECT_TRUE(dlg_.reflected.empty());
    DestroyWindow(stranger);
    ReleaseDC(hwnd_, dc);
}

// The shared handler sees a command before the reflection does.
bool ClaimTarget(CDlgBase&, WPARAM wParam, LPARAM) { return LOWORD(wParam) == kIdTarget; }

TEST_F(FrameworkDialog, SharedHandlerComesBeforeReflectionAndTimersReachOnTimer) {
    Open();
    SetSharedCommandHandler(&ClaimTarget);
    dlg_.reflected.clear();
    SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(kIdTarget, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(hwnd_, kIdTarget)));
    EXPECT_TRUE(dlg_.reflected.empty());
    SetSharedCommandHandler(nullptr);
    SendMessageW(hwnd_, WM_TIMER, 7, 0);
    EXPECT_EQ(dlg_.timers, std::vector<UINT_PTR>{7});
}

TEST_F(FrameworkDialog, TooltipTextComesFromTheMenuWithOverrides) {
    Open();
    auto tip = [&](UINT_PTR id, UINT flags = 0) {
        NMTTDISPINFOW info{};
        info.hdr.hwndFrom = hwnd_;
        info.hdr.idFrom = id;
        info.hdr.code = TTN_GETDISPINFOW;
        info.uFlags = flags;
        lstrcpyW(info.szText, L"stale");
        SendMessageW(hwnd_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
        return std::wstring(info.lpszText ? info.lpszText : L"<null>");
    };
    EXPECT_EQ(tip(kCmdExit), W(LangText(7)));  // an item of the Program menu
    EXPECT_EQ(tip(33209), W((App().ProductName + u".ini").c_str()));  // in the Paths submenu
    // The FAQ item's TAB became a line break.
    EXPECT_EQ(tip(kCmdHelp), std::wstring(W(LangText(244))) + L"\n(# ?)");
    EXPECT_EQ(tip(32905), W(LangText(25)));  // override, no menu item
    EXPECT_EQ(tip(1131), W(LangText(10)));
    EXPECT_EQ(tip(12345), L"");            // neither item nor override
    EXPECT_EQ(tip(kCmdExit, TTF_IDISHWND), L"");
}

TEST_F(FrameworkDialog, ZoomCommandsStopAtTheLimits) {
    Open();
    ASSERT_EQ(dlg_.ZoomLevel(), 0);
    SendMessageW(hwnd_, WM_COMMAND, kCmdZoomOut, 0);
    EXPECT_TRUE(launches_.seen.empty());
    EXPECT_EQ(ini_.Read(L"Mnemora", L"m_zoom"), L"<none>");
    // A step in: the level is written and the program restarts itself; this
    // launch fails, so the window stays as it was: level, stored level,
    // layout and zoom buttons.
    HWND caption = dlg_.CaptionBar();
    ASSERT_NE(caption, nullptr);
    auto enabled = [&](WORD id) { return SendMessageW(caption, TB_ISBUTTONENABLED, id, 0) != 0; };
    ASSERT_FALSE(enabled(kCmdZoomOut));
    ASSERT_TRUE(enabled(kCmdZoomIn));
    RECT windowBefore{}, captionBefore{};
    GetWindowRect(hwnd_, &windowBefore);
    GetWindowRect(caption, &captionBefore);
    SendMessageW(hwnd_, WM_COMMAND, kCmdZoomIn, 0);
    ASSERT_EQ(launches_.seen.size(), 1u);
    const LaunchRecord& restart = launches_.seen[0];
    EXPECT_EQ(restart.file, OwnExePath());
    EXPECT_EQ(restart.parameters, L"RESTART_LOOMWISE_2018");
    EXPECT_EQ(restart.verb, L"");
    EXPECT_EQ(restart.folder + L"\\win_tests.exe", restart.file) << launch_test::Describe(restart);
    EXPECT_TRUE(IsWindow(hwnd_));
    int code = -1;
    EXPECT_FALSE(TakeQuit(&code));
    EXPECT_EQ(dlg_.ZoomLevel(), 0);
    EXPECT_EQ(ini_.Read(L"Mnemora", L"m_zoom"), L"0");
    EXPECT_FALSE(enabled(kCmdZoomOut));
    EXPECT_TRUE(enabled(kCmdZoomIn));
    // A later re-layout (a language change) keeps the level-0 geometry.
    dlg_.ApplyTexts();
    RECT windowAfter{}, captionAfter{};
    GetWindowRect(hwnd_, &windowAfter);
    GetWindowRect(caption, &captionAfter);
    EXPECT_TRUE(EqualRect(&windowBefore, &windowAfter));
    EXPECT_TRUE(EqualRect(&captionBefore, &captionAfter));
    EXPECT_EQ(dlg_.CmdBar().Height(), CommandBarHeight(ZoomPercent(0) * 0.01));
}

TEST_F(FrameworkDialog, ZoomInAtTheTopLevelDoesNothingAndARestartClosesTheWindow) {
    IniFile ini(L"", L"m_zoom=4\r\n");
    Open();
    ASSERT_EQ(dlg_.ZoomLevel(), 4);
    SendMessageW(hwnd_, WM_COMMAND, kCmdZoomIn, 0);
    EXPECT_TRUE(launches_.seen.empty());
    EXPECT_EQ(ini.Read(L"Mnemora", L"m_zoom"), L"4");
    launches_.succeed = true;
    SendMessageW(hwnd_, WM_COMMAND, kCmdZoomOut, 0);
    EXPECT_EQ(ini.Read(L"Mnemora", L"m_zoom"), L"3");
    EXPECT_EQ(launches_.seen.size(), 1u);
    EXPECT_FALSE(IsWindow(hwnd_));
    int code = -1;
    ASSERT_TRUE(TakeQuit(&code));
    EXPECT_EQ(code, 0);
}

TEST_F(FrameworkDialog, ToopOfExactlyOneSendsAlwaysOnTop) {
    struct Case {
        const wchar_t* value;
        bool sent;
    };
    for (const Case& c : {Case{L"1", true}, Case{L"01", false}, Case{L"0", false}, Case{L"", false}}) {
        IniFile ini(std::wstring(L"Toop=") + c.value + L"\r\n");
        static int seen;
        seen = 0;
        SetSharedCommandHandler([](CDlgBase&, WPARAM w, LPARAM) {
            if (w == kCmdAlwaysOnTop) ++seen;
            return w == kCmdAlwaysOnTop;
        });
        TestDialog dlg;
        HWND hwnd = dlg.Open();
        ASSERT_NE(hwnd, nullptr);
        EXPECT_EQ(seen, c.sent ? 1 : 0) << Narrow(c.value);
        DestroyWindow(hwnd);
        SetSharedCommandHandler(nullptr);
    }
}

}  // namespace

// Created hidden, the dialog is neither activated nor given the focus (that
// would activate a window nobody sees); the first showing does both.
TEST_F(FrameworkDialog, HiddenDialogTakesTheFocusOnlyWhenShown) {
    hwnd_ = dlg_.Open();
    ASSERT_NE(hwnd_, nullptr);
    ASSERT_FALSE(IsWindowVisible(hwnd_));
    EXPECT_NE(GetActiveWindow(), hwnd_);
    HWND focus = GetFocus();
    EXPECT_FALSE(focus && (focus == hwnd_ || IsChild(hwnd_, focus)));
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    Pump(50);
    TakePostedCommand(hwnd_);
    EXPECT_EQ(GetActiveWindow(), hwnd_);
    focus = GetFocus();
    EXPECT_TRUE(focus && IsChild(hwnd_, focus)) << focus;
}
