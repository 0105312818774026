// The command bar and the colour schemes of the real Mnemora.exe, driven
// with real mouse and keyboard input: popups open under their buttons, the
// arrow keys move between them, Alt+letter opens a popup or runs a right-hand
// button, each scheme paints the window, and the theme menu restarts the
// program into the chosen scheme.
#include <gtest/gtest.h>

#include "driver.h"
#include "support.h"
#include "main_window.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace e2e;

namespace {

constexpr int kMenuToolbar = 59393;
constexpr UINT kFirstItemCommand = 40000;
constexpr UINT kTrackMessage = 2125;
constexpr WORD kCmdThemeMenu = 33337;

// Visible popup menu windows of a process, newest (topmost) first.
std::vector<HWND> Popups(DWORD pid) {
    std::vector<HWND> out;
    for (HWND h : TopLevelWindows(pid))
        if (ClassNameOf(h) == L"#32768" && IsWindowVisible(h)) out.push_back(h);
    return out;
}

COLORREF ScreenPixel(int x, int y) {
    HDC dc = GetDC(nullptr);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(nullptr, dc);
    return c;
}

std::string Rgb(COLORREF c) {
    return std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," + std::to_string(GetBValue(c));
}

void Keys(std::initializer_list<WORD> down, std::initializer_list<WORD> up) {
    std::vector<INPUT> in;
    // With the scan code, as a keyboard sends them (a key without one is a program's).
    for (WORD vk : down) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = vk;
        i.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
        in.push_back(i);
    }
    for (WORD vk : up) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = vk;
        i.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
        i.ki.dwFlags = KEYEVENTF_KEYUP;
        in.push_back(i);
    }
    SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
    Sleep(150);
}
void Tap(WORD vk) { Keys({vk}, {vk}); }
void AltTap(WORD vk) { Keys({VK_MENU, vk}, {vk, VK_MENU}); }

// A mouse move to a screen point through the input queue, as the hardware does.
void MoveTo(POINT screen) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = static_cast<LONG>((screen.x * 65535LL) / (GetSystemMetrics(SM_CXSCREEN) - 1));
    in.mi.dy = static_cast<LONG>((screen.y * 65535LL) / (GetSystemMetrics(SM_CYSCREEN) - 1));
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof(INPUT));
}

void ClickAt(POINT screen) {
    SetCursorPos(screen.x, screen.y);
    Sleep(50);
    INPUT in[2]{};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, in, sizeof(INPUT));
    Sleep(150);
}

class CmdBarE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(ExePath().empty()) << "MNEMORA_EXE is not set";
        ASSERT_FALSE(BuildDir().empty()) << "MNEMORA_BUILD is not set";
    }

    // ini: text of the INI file beside the copy (ASCII); none without besideExe
    // (a file there would be used before one named by "-ini:").
    HWND Launch(const std::string& ini = "", const std::wstring& args = L"", bool besideExe = true) {
        // The mouse away from where the window appears: the previous test's
        // last click leaves it over the bar, and a window that opened under
        // the cursor there often missed its first click on another button
        // (seen under Wine; the cause is not settled).
        SetCursorPos(5, 5);
        LaunchedCopy copy = LaunchCopy(ini, args, besideExe);
        exe_ = copy.exe;
        folder_ = copy.folder;
        ini_ = copy.ini;
        process_ = std::move(copy.process);
        main_ = copy.main;
        if (!main_) return nullptr;
        Send(main_, WM_NULL, 0, 0);
        // Above whatever earlier tests left open (another program's window over
        // the bar would take the mouse moves the open menu must see).
        SetWindowPos(main_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        Activate();
        // A first click on an empty spot, as a user's first click activates the
        // window; the desktop of a fresh session may keep that one for itself.
        RECT rc{};
        GetClientRect(main_, &rc);
        POINT empty{rc.right - 4, rc.bottom - 3};
        ClientToScreen(main_, &empty);
        ClickAt(empty);
        return main_;
    }
    void Activate() {
        SetForegroundWindow(main_);
        WaitUntil([&] { return GetForegroundWindow() == main_; }, 3000);
        Sleep(200);
    }
    HWND Bar() const { return GetDlgItem(main_, kMenuToolbar); }
    int ButtonCount() const { return static_cast<int>(Send(Bar(), TB_BUTTONCOUNT, 0, 0).value_or(0)); }
    // The button the keyboard mode highlights (-1 none).
    int HotItem() const { return static_cast<int>(Send(Bar(), TB_GETHOTITEM, 0, 0).value_or(-2)); }
    GUITHREADINFO Gui() const {
        GUITHREADINFO gui{};
        gui.cbSize = sizeof(gui);
        GetGUIThreadInfo(GetWindowThreadProcessId(main_, nullptr), &gui);
        return gui;
    }
    // The button of the open popup is the pressed one (-1 none).
    int Pressed() const {
        for (int i = 0; i < ButtonCount(); ++i)
            if (Send(Bar(), TB_ISBUTTONPRESSED, kFirstItemCommand + i, 0).value_or(0)) return i;
        return -1;
    }
    int ButtonIndex(const std::wstring& text) const {
        constexpr size_t kChars = 64;
        RemoteBlock block(Bar(), kChars * sizeof(wchar_t));
        for (int i = 0; block.Valid() && i < ButtonCount(); ++i) {
            const LRESULT n = Send(Bar(), TB_GETBUTTONTEXTW, kFirstItemCommand + i,
                                   reinterpret_cast<LPARAM>(block.Address()))
                                  .value_or(-1);
            if (n >= 0 && block.ReadText(0, kChars - 1) == text) return i;
        }
        return -1;
    }
    POINT ButtonCentre(int index) const {
        RemoteBlock block(Bar(), sizeof(RECT));
        RECT rc{};
        if (block.Valid() &&
            Send(Bar(), TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(block.Address())).value_or(0))
            block.Read(0, &rc, sizeof(rc));
        POINT pt{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
        ClientToScreen(Bar(), &pt);
        return pt;
    }
    // Waits until exactly `count` popups are open and the bar shows `pressed`.
    bool WaitForPopups(size_t count, int pressed) {
        return WaitUntil([&] { return Popups(process_.Pid()).size() == count && Pressed() == pressed; }, kChangeMs);
    }
    // Clicks button `index` and waits for its popup. Clicks again (up to three
    // times, the window brought to the foreground first) when a click went to
    // the virtual desktop's activation of the window, or landed while the
    // previous popup was still closing (a loaded machine); each miss is logged
    // with who had the input.
    bool OpenByClick(int index) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            ClickAt(ButtonCentre(index));
            if (WaitUntil([&] { return Popups(process_.Pid()).size() == 1 && Pressed() == index; }, 2000)) return true;
            std::printf("[   INFO   ] %s: click %d on button %d opened nothing: %s\n",
                        ::testing::UnitTest::GetInstance()->current_test_info()->name(), attempt + 1, index,
                        State().c_str());
            for (int i = 0; i < 4 && !Popups(process_.Pid()).empty(); ++i) {
                Tap(VK_ESCAPE);
                WaitUntil([&] { return Popups(process_.Pid()).empty(); }, 500);
            }
            // The window may have lost the foreground to the desktop meanwhile.
            Activate();
        }
        return false;
    }
    // Moves the mouse from one button to another in steps, as a hand moves it,
    // and waits for the popup to follow; up to five passes, each miss logged.
    // Under Wine a pass can miss: synthesized moves leave the windowing
    // system's own pointer where the last click put it, and when one popup
    // hands the capture to the next, Wine now and then reports that old
    // place as a mouse move and puts the cursor back there, so the bar
    // follows it back to the first button (bench/win/popup_pointer_probe_win.cpp
    // shows the stale move with nothing but a popup menu and a message filter).
    bool HoverTo(int fromIndex, int toIndex) {
        const POINT from = ButtonCentre(fromIndex), to = ButtonCentre(toIndex);
        auto followed = [&] { return Popups(process_.Pid()).size() == 1 && Pressed() == toIndex; };
        for (int pass = 0; pass < 5; ++pass) {
            for (int step = 1; step <= 8; ++step) {
                MoveTo(POINT{from.x + (to.x - from.x) * step / 8, from.y + (to.y - from.y) * step / 8});
                Sleep(30);
            }
            for (int dx : {2, -2, 0}) {
                MoveTo(POINT{to.x + dx, to.y});
                Sleep(50);
            }
            if (WaitUntil(followed, 2000)) return true;
            std::printf("[   INFO   ] %s: hover pass %d from button %d to %d missed: %s\n",
                        ::testing::UnitTest::GetInstance()->current_test_info()->name(), pass + 1, fromIndex,
                        toIndex, State().c_str());
            if (Pressed() == fromIndex) MoveTo(from);
            Sleep(100);
        }
        return false;
    }
    std::string State() {
        std::string under;
        for (int i = 0; i < ButtonCount(); ++i) {
            HWND top = GetAncestor(WindowFromPoint(ButtonCentre(i)), GA_ROOT);
            DWORD pid = 0;
            GetWindowThreadProcessId(top, &pid);
            if (pid != process_.Pid()) under += " button " + std::to_string(i) + " lies under another program's window;";
        }
        // Who has the input: a click that opens nothing may have gone to a
        // capture or an activation elsewhere.
        GUITHREADINFO gui{};
        gui.cbSize = sizeof(gui);
        std::string input;
        if (GetGUIThreadInfo(GetWindowThreadProcessId(main_, nullptr), &gui)) {
            auto name = [](HWND h) { return h ? Narrow(ClassNameOf(h)) : std::string("none"); };
            input = "; active " + name(gui.hwndActive) + ", capture " + name(gui.hwndCapture) + ", flags " +
                    std::to_string(gui.flags);
        }
        HWND fg = GetForegroundWindow();
        DWORD fgPid = 0;
        GetWindowThreadProcessId(fg, &fgPid);
        input += "; foreground " + (fg ? Narrow(ClassNameOf(fg)) : std::string("none")) +
                 (fgPid == process_.Pid() ? " (ours)" : " (another program's)");
        return "popups " + std::to_string(Popups(process_.Pid()).size()) + ", pressed " + std::to_string(Pressed()) +
               under + input + "\n" + Describe(process_.Pid());
    }
    // Esc until no popup is left (one per open level).
    void CloseMenus() {
        for (int i = 0; i < 6 && !Popups(process_.Pid()).empty(); ++i) {
            Tap(VK_ESCAPE);
            WaitUntil([&] { return Popups(process_.Pid()).empty(); }, 500);
        }
        EXPECT_TRUE(Popups(process_.Pid()).empty()) << State();
    }
    void ExitWithZero() {
        ASSERT_TRUE(Post(main_, WM_SYSCOMMAND, kSysCmdExit, 0));
        auto code = process_.WaitExit(kExitMs);
        ASSERT_TRUE(code.has_value()) << "still running; windows:\n" << Describe(process_.Pid());
        EXPECT_EQ(*code, 0u);
    }
    // A point of the main dialog's client area that no control covers.
    COLORREF EmptyAreaPixel() const {
        RECT rc{};
        GetClientRect(main_, &rc);
        POINT pt{rc.right - 4, rc.bottom - 3};
        ClientToScreen(main_, &pt);
        return ScreenPixel(pt.x, pt.y);
    }

    std::wstring exe_, folder_, ini_;
    Process process_;
    HWND main_ = nullptr;
};

TEST_F(CmdBarE2E, ClickAndArrowKeysMoveBetweenThePopups) {
    ASSERT_NE(Launch(), nullptr);
    ASSERT_GE(ButtonCount(), 3);
    const int last = ButtonCount() - 1;
    ASSERT_TRUE(OpenByClick(0)) << "the Program popup did not open: " << State();
    // The popup hangs under its button.
    RECT popup{};
    GetWindowRect(Popups(process_.Pid())[0], &popup);
    RECT button{};
    GetWindowRect(Bar(), &button);
    EXPECT_NEAR(popup.left, ButtonCentre(0).x, 60);
    EXPECT_GE(popup.top, ButtonCentre(0).y);
    // Left on the first wraps to the last; Right wraps back to the first,
    // which opens with its first item (the Paths cascade) selected.
    Tap(VK_LEFT);
    EXPECT_TRUE(WaitForPopups(1, last)) << State();
    Tap(VK_RIGHT);
    EXPECT_TRUE(WaitForPopups(1, 0)) << State();
    // Right on that item opens the cascade; Right on the cascade's plain item moves on.
    Tap(VK_RIGHT);
    EXPECT_TRUE(WaitForPopups(2, 0)) << State();
    Tap(VK_RIGHT);
    EXPECT_TRUE(WaitForPopups(1, 1)) << State();
    // Clicking the open popup's button closes it.
    ClickAt(ButtonCentre(1));
    EXPECT_TRUE(WaitForPopups(0, -1)) << State();
    CloseMenus();
    ExitWithZero();
}

// Moving the mouse to another button while a popup is open switches to it.
TEST_F(CmdBarE2E, HoverOverAnotherButtonSwitchesThePopup) {
    ASSERT_NE(Launch(), nullptr);
    ASSERT_TRUE(OpenByClick(0)) << State();
    EXPECT_TRUE(HoverTo(0, 1)) << State();
    CloseMenus();
    ExitWithZero();
}

TEST_F(CmdBarE2E, RightOnACascadeItemOpensTheCascade) {
    ASSERT_NE(Launch(), nullptr);
    ASSERT_TRUE(OpenByClick(0)) << State();
    // The Program popup starts with the Paths cascade.
    Tap(VK_DOWN);
    Tap(VK_RIGHT);
    EXPECT_TRUE(WaitForPopups(2, 0)) << "no cascade: " << State();
    // Left closes the cascade only.
    Tap(VK_LEFT);
    EXPECT_TRUE(WaitForPopups(1, 0)) << State();
    CloseMenus();
    ExitWithZero();
}

TEST_F(CmdBarE2E, AltLetterOpensItsPopupAndAltXExits) {
    ASSERT_NE(Launch(), nullptr);
    const int info = ButtonIndex(L"Info");
    ASSERT_GT(info, 0);
    AltTap('I');
    EXPECT_TRUE(WaitForPopups(1, info)) << State();
    CloseMenus();
    Activate();
    AltTap('P');  // "Program"
    EXPECT_TRUE(WaitForPopups(1, 0)) << State();
    CloseMenus();
    Activate();
    AltTap('X');  // the right-hand "# E&xit"
    auto code = process_.WaitExit(kExitMs);
    ASSERT_TRUE(code.has_value()) << "Alt+X did not end the program: " << State();
    EXPECT_EQ(*code, 0u);
}

// Alt or F10 alone gives the keyboard to the bar, as a menu bar does: the
// first button is highlighted, Down opens its popup (never the window's
// system menu), Right moves on, Esc leaves and the next key is the window's.
TEST_F(CmdBarE2E, AltAloneHighlightsTheBarAndTheArrowsOpenItsPopups) {
    ASSERT_NE(Launch(), nullptr);
    struct Case {
        const char* name;
        std::vector<WORD> keys;  // tapped before Down
        int highlighted;
    };
    const Case cases[] = {
        {"Alt, Down", {VK_MENU}, 0},
        {"Alt, Right, Down", {VK_MENU, VK_RIGHT}, 1},
        {"F10, Down", {VK_F10}, 0},
        {"Alt, Left, Down", {VK_MENU, VK_LEFT}, ButtonCount() - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Activate();
        for (WORD vk : c.keys) Tap(vk);
        EXPECT_TRUE(WaitUntil([&] { return HotItem() == c.highlighted; }, kChangeMs))
            << "highlighted " << HotItem() << ": " << State();
        EXPECT_TRUE(Popups(process_.Pid()).empty()) << State();
        Tap(VK_DOWN);
        EXPECT_TRUE(WaitForPopups(1, c.highlighted)) << State();
        CloseMenus();
    }
    // Alt, Esc: no menu mode is left, and Tab moves the focus in the window.
    Activate();
    Tap(VK_MENU);
    ASSERT_TRUE(WaitUntil([&] { return HotItem() == 0; }, kChangeMs)) << State();
    Screenshot(main_, L"alt_highlights_first_button");
    Tap(VK_ESCAPE);
    EXPECT_TRUE(WaitUntil([&] { return HotItem() == -1; }, kChangeMs)) << State();
    EXPECT_EQ(Gui().flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_SYSTEMMENUMODE), 0u) << State();
    EXPECT_TRUE(IsWindowVisible(main_));  // the Esc did not reach the dialog as Cancel
    const HWND focus = Gui().hwndFocus;
    Tap(VK_TAB);
    EXPECT_TRUE(WaitUntil([&] { return Gui().hwndFocus != focus; }, kChangeMs))
        << "Tab after Alt, Esc did not move the focus from " << Narrow(ClassNameOf(focus)) << ": " << State();
    EXPECT_TRUE(Popups(process_.Pid()).empty()) << State();
    ExitWithZero();
}

// --- Colour schemes -------------------------------------------------------

struct SchemeCase {
    const char* stored;
    COLORREF back;  // 0xFFFFFFFF: the system's dialog colour
};

class Schemes : public CmdBarE2E, public ::testing::WithParamInterface<SchemeCase> {};

TEST_P(Schemes, PaintTheEmptyDialogArea) {
    const SchemeCase& c = GetParam();
    ASSERT_NE(Launch(std::string("[Mnemora]\r\nby_theme=") + c.stored + "\r\n"), nullptr);
    const COLORREF expected = c.back == 0xFFFFFFFF ? GetSysColor(COLOR_BTNFACE) : c.back;
    EXPECT_TRUE(WaitUntil([&] { return EmptyAreaPixel() == expected; }, kChangeMs))
        << "by_theme " << c.stored << ": " << Rgb(EmptyAreaPixel()) << " instead of " << Rgb(expected);
    Screenshot(main_, Widen(std::string("scheme_") + c.stored));
    ExitWithZero();
    // The stored number is left as it was.
    EXPECT_EQ(Narrow(IniValue(ini_, L"Mnemora", L"by_theme")), c.stored);
}

INSTANTIATE_TEST_SUITE_P(ByTheme, Schemes,
                         ::testing::Values(SchemeCase{"0", 0xFFFFFFFF}, SchemeCase{"1", RGB(33, 33, 33)},
                                           SchemeCase{"2", RGB(255, 255, 255)}, SchemeCase{"3", RGB(155, 155, 100)},
                                           SchemeCase{"7", 0xFFFFFFFF}, SchemeCase{"-1", 0xFFFFFFFF}),
                         [](const auto& info) {
                             const std::string s = info.param.stored;
                             return s[0] == '-' ? "minus" + s.substr(1) : "theme" + s;
                         });

// Every popup and cascade of the bar, photographed in the dark and the bright
// scheme; in the bright one every item row shows the menu's own background
// at its right end (no white stripes), and nothing is drawn past the popup.
class PopupPictures : public CmdBarE2E, public ::testing::WithParamInterface<int> {};

TEST_P(PopupPictures, EveryPopupInTheScheme) {
    const int theme = GetParam();
    ASSERT_NE(Launch("[Mnemora]\r\nby_theme=" + std::to_string(theme) + "\r\n"), nullptr);
    const COLORREF menuBack = theme == 2 ? RGB(240, 240, 240) : RGB(0, 0, 0);
    for (int i = 0; i < ButtonCount(); ++i) {
        SCOPED_TRACE(i);
        Activate();
        ASSERT_TRUE(OpenByClick(i)) << State();
        Sleep(300);
        HWND popup = Popups(process_.Pid())[0];
        const std::wstring name = L"popup_theme" + std::to_wstring(theme) + L"_" + std::to_wstring(i);
        EXPECT_FALSE(Screenshot(popup, name).empty());
        RECT rc{};
        GetWindowRect(popup, &rc);
        std::string stripes;
        for (int y = rc.top + 4; y < rc.bottom - 4; ++y) {
            const COLORREF px = ScreenPixel(rc.right - 3, y);
            if (px == RGB(255, 255, 255)) stripes += " " + std::to_string(y - rc.top);
        }
        EXPECT_TRUE(stripes.empty()) << "white rows at the right end of popup " << i << ":" << stripes;
        EXPECT_EQ(ScreenPixel(rc.right - 3, rc.bottom - 6), menuBack);
        // The first popup's first item is a cascade: photograph it, too.
        if (i == 0) {
            Tap(VK_DOWN);
            Tap(VK_RIGHT);
            ASSERT_TRUE(WaitForPopups(2, 0)) << State();
            Sleep(300);
            for (HWND p : Popups(process_.Pid()))
                if (p != popup) EXPECT_FALSE(Screenshot(p, name + L"_cascade").empty());
            Tap(VK_LEFT);
        }
        CloseMenus();
    }
    // The notification-area menu and the theme menu look the same.
    Activate();
    Post(main_, WM_APP + 100, 0, WM_RBUTTONDOWN);
    ASSERT_TRUE(WaitUntil([&] { return Popups(process_.Pid()).size() == 1; }, kChangeMs)) << State();
    Sleep(300);
    EXPECT_FALSE(Screenshot(Popups(process_.Pid())[0], L"tray_menu_theme" + std::to_wstring(theme)).empty());
    CloseMenus();
    Activate();
    ASSERT_TRUE(PostCommand(main_, kCmdThemeMenu));
    ASSERT_TRUE(WaitUntil([&] { return Popups(process_.Pid()).size() == 1; }, kChangeMs)) << State();
    Sleep(300);
    EXPECT_FALSE(Screenshot(Popups(process_.Pid())[0], L"theme_menu_theme" + std::to_wstring(theme)).empty());
    CloseMenus();
    ExitWithZero();
}

INSTANTIATE_TEST_SUITE_P(DarkAndBright, PopupPictures, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "dark" : "bright"; });

// The theme menu: "Bright" chosen by keyboard restarts into the bright
// scheme and stores it, with the INI beside the exe or one named by "-ini:".
class ThemeMenuRestart : public CmdBarE2E, public ::testing::WithParamInterface<bool> {};

TEST_P(ThemeMenuRestart, BrightByKeyboardRestartsIntoTheBrightScheme) {
    const bool custom = GetParam();
    std::wstring iniPath;
    std::wstring args;
    std::string iniText = "[Mnemora]\r\nby_theme=1\r\n";
    if (custom) {
        const std::wstring dir = FreshWorkDir(L"custom ini");
        iniPath = dir + L"\\my settings.ini";
        ASSERT_TRUE(WriteFileBytes(iniPath, iniText));
        args = L"-ini:\"" + iniPath + L"\"";
        iniText.clear();
    }
    ASSERT_NE(Launch(iniText, args, !custom), nullptr);
    if (!custom) iniPath = ini_;
    ASSERT_TRUE(WaitUntil([&] { return EmptyAreaPixel() == RGB(33, 33, 33); }, kChangeMs)) << Rgb(EmptyAreaPixel());
    ASSERT_TRUE(PostCommand(main_, kCmdThemeMenu));
    ASSERT_TRUE(WaitUntil([&] { return Popups(process_.Pid()).size() == 1; }, kChangeMs)) << State();
    Sleep(300);
    {
        RECT r{};
        GetWindowRect(Popups(process_.Pid())[0], &r);
        POINT c{};
        GetCursorPos(&c);
        std::printf("theme menu at %ld,%ld-%ld,%ld, cursor %ld,%ld\n", r.left, r.top, r.right, r.bottom, c.x, c.y);
    }
    Screenshot(Popups(process_.Pid())[0], custom ? L"theme_menu_custom_ini" : L"theme_menu");
    // Title, separator, Default, Dark, Bright.
    for (int i = 0; i < 4; ++i) Tap(VK_DOWN);
    Tap(VK_RETURN);
    auto code = process_.WaitExit(kExitMs);
    ASSERT_TRUE(code.has_value()) << "the old copy did not close: " << State();
    EXPECT_EQ(*code, 0u);
    EXPECT_EQ(Narrow(IniValue(iniPath, L"Mnemora", L"by_theme")), "2");
    if (custom) EXPECT_EQ(GetFileAttributesW(ini_.c_str()), INVALID_FILE_ATTRIBUTES) << "an INI beside the exe";

    // The new copy, found by its executable's folder.
    HWND restarted = nullptr;
    DWORD pid = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (HWND h = GetTopWindow(nullptr); h; h = GetNextWindow(h, GW_HWNDNEXT)) {
                if (!MainDialog()(h) || !IsWindowVisible(h)) continue;
                GetWindowThreadProcessId(h, &pid);
                if (pid != process_.Pid()) {
                    restarted = h;
                    return true;
                }
            }
            return false;
        },
        kWindowMs))
        << "no main window after the restart";
    HANDLE next = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    main_ = restarted;
    Send(main_, WM_NULL, 0, 0);
    EXPECT_TRUE(WaitUntil([&] { return EmptyAreaPixel() == RGB(255, 255, 255); }, kChangeMs))
        << "restarted with " << Rgb(EmptyAreaPixel());
    Screenshot(main_, custom ? L"restarted_bright_custom_ini" : L"restarted_bright");
    Post(main_, WM_SYSCOMMAND, kSysCmdExit, 0);
    if (next) {
        if (WaitForSingleObject(next, kExitMs) != WAIT_OBJECT_0) TerminateProcess(next, 1);
        CloseHandle(next);
    }
}

INSTANTIATE_TEST_SUITE_P(IniBesideOrNamed, ThemeMenuRestart, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "named_ini" : "ini_beside_exe"; });

TEST_F(CmdBarE2E, GdiAndUserObjectsStayFlatOverManyMenus) {
    ASSERT_NE(Launch("[Mnemora]\r\nby_theme=1\r\n"), nullptr);
    HANDLE process = process_.Handle();
    // Each popup by its letter, closed with Esc, as fast as the program follows.
    const wchar_t letters[] = {L'P', L'S', L'I', L'L'};
    const int count = ButtonCount();
    ASSERT_EQ(count, 4);
    auto openAndClose = [&](int index) {
        Send(main_, WM_MENUCHAR, MAKEWPARAM(letters[index], 0), 0);
        if (!WaitForPopups(1, index)) return false;
        Post(Bar(), WM_KEYDOWN, VK_ESCAPE, 0);
        return WaitForPopups(0, -1);
    };
    for (int i = 0; i < count; ++i) ASSERT_TRUE(openAndClose(i)) << State();
    const DWORD gdi = GetGuiResources(process, GR_GDIOBJECTS);
    const DWORD user = GetGuiResources(process, GR_USEROBJECTS);
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(openAndClose(i % count)) << i << ": " << State();
    // 50 language switches, each rebuilding the menu and every text (German, English).
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(PostCommand(main_, 33000 + (i % 2 == 0 ? 0 : 1)));
        Send(main_, WM_NULL, 0, 0);
    }
    ASSERT_TRUE(WaitUntil([&] { return IniValue(ini_, L"Program", L"lng") == L"1"; }, kChangeMs));
    EXPECT_EQ(ButtonIndex(L"Info"), 2);  // English again
    ASSERT_TRUE(openAndClose(0)) << State();
    const DWORD gdiAfter = GetGuiResources(process, GR_GDIOBJECTS);
    const DWORD userAfter = GetGuiResources(process, GR_USEROBJECTS);
    std::printf("GDI objects %lu -> %lu, USER objects %lu -> %lu over 200 menus and 50 language switches\n", gdi,
                gdiAfter, user, userAfter);
    ExitWithZero();
    if (gdi == 0 && user == 0) GTEST_SKIP() << "this system does not count a process's GDI and USER objects";
    EXPECT_LE(gdiAfter, gdi + 5);
    EXPECT_LE(userAfter, user + 5);
}

}  // namespace
