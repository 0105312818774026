/*
 * Runs the automatic clean and its helpers, the tray icon, the busy probe and the global hotkey,
 * on real windows, icons and menus, while the outside world is replaced at a few points. Calls to
 * the shell go to recording functions, the time is a counter, the busy state comes from a fake
 * probe and the settings from a sandboxed INI file. The AutoCleanTest fixture writes the INI,
 * starts the controller on it and feeds it memory samples; the tests then read the recorded
 * starts, the log window and the stored settings.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "framework/wstr_win.h"
#include "lang/lang_archive.h"
#include "lang/lang_load_win.h"
#include "mainwnd/auto_clean_win.h"
#include "eventlog/event_log_win.h"
#include "mainwnd/busy_probe_win.h"
#include "mainwnd/global_hotkey_win.h"
#include "mainwnd/tray_figure_icon_win.h"
#include "mainwnd/tray_icon_win.h"
#include "reclaim/tray_figure.h"
#include "settings/ini_settings_win.h"
#include "settings_sandbox.h"

using namespace settings_test;

namespace {

// The colour bitmap of an icon as top-down 0xAARRGGBB pixels.
std::vector<uint32_t> IconPixels(HICON icon, int size) {
    // GetIconInfo makes copies of both bitmaps and hands them to the caller, so both are deleted
    // below, whether or not the pixels could be read.
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return {};
    std::vector<uint32_t> px(static_cast<size_t>(size) * size);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = size;
    // A negative height asks for the rows from the top down, the order in which DrawFigure's
    // pixels are compared.
    bi.bmiHeader.biHeight = -size;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    HDC dc = CreateCompatibleDC(nullptr);
    const int rows = GetDIBits(dc, info.hbmColor, 0, size, px.data(), &bi, DIB_RGB_COLORS);
    DeleteDC(dc);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    if (rows != size) return {};
    return px;
}

TEST(TrayFigureIcon, PixelsOfDigitsAndLevelColour) {
    for (int size : {16, 32})
        for (const TrayFigure f : {TrayFigure{62, LoadLevel::Normal}, TrayFigure{75, LoadLevel::High},
                                   TrayFigure{100, LoadLevel::Critical}}) {
            CIconHandle icon(CreateFigureIcon(f, size));
            ASSERT_TRUE(icon) << size;
            const std::vector<uint32_t> got = IconPixels(icon.Get(), size);
            // A failed read gives an empty vector; stopping here keeps the loop from indexing past
            // it.
            ASSERT_EQ(got.size(), static_cast<size_t>(size) * size);
            const std::vector<uint32_t> want = DrawFigure(f, size);
            const LevelLook look = LookOf(f.level);
            int digits = 0, background = 0;
            for (size_t i = 0; i < got.size(); ++i) {
                if (want[i] >> 24 == 0) continue;  // the cut corners
                // The top byte is masked off, so only the colour is compared and not the alpha
                // value.
                ASSERT_EQ(got[i] & 0xFFFFFF, want[i] & 0xFFFFFF) << size << " pixel " << i;
                if ((got[i] & 0xFFFFFF) == look.digits) ++digits;
                if ((got[i] & 0xFFFFFF) == look.background) ++background;
            }
            // More than one row's worth of pixels, so at least 17 at size 16, must have each of
            // the two colours. An icon of one plain colour would match a blank drawing, but fails
            // here.
            EXPECT_GT(digits, size) << size << " " << f.load;
            EXPECT_GT(background, size) << size << " " << f.load;
        }
}

// Ten thousand changes of the shown figure: every replaced icon is destroyed,
// and neither GDI nor USER objects grow.
TEST(TrayFigureIcon, NoHandleGrowthOverTenThousandChanges) {
    // The shell call is a plain function without a context argument, so what it records has to be
    // static.
    static std::vector<HICON> sent;
    struct Shell {
        static BOOL WINAPI Call(DWORD, PNOTIFYICONDATAW nid) {
            if (nid->uFlags & NIF_ICON) sent.push_back(nid->hIcon);
            return TRUE;
        }
    };
    HWND owner = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    CTrayIcon tray;
    tray.SetShellCall(&Shell::Call);
    tray.SetOwner(owner);
    tray.AddIcon(100, u"Mnemora", false);
    // Forgets the icon that AddIcon sent, so that the count below covers the figures alone.
    sent.clear();
    CTrayFigureIcon figure;
    const DWORD gdiBefore = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    const DWORD userBefore = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    HICON previous = nullptr;
    int made = 0;
    for (int i = 0; i < 10000; ++i) {
        // The load runs from 0 to 100 and starts over. Neighbouring values differ, also at the
        // step from 100 to 0, so each of the ten thousand rounds has to make a new icon.
        const int load = i % 101;
        if (!figure.Update({load, LevelOf(load, 0)}, 16)) continue;
        ++made;
        // The one before is gone once its successor is made.
        if (previous) {
            ICONINFO info{};
            // The call fails on a destroyed icon, which is how the test sees that the handle is
            // gone.
            EXPECT_FALSE(GetIconInfo(previous, &info)) << i;
        }
        previous = figure.Icon();
        // Update has already destroyed the icon the tray was showing, so the new one is handed
        // over right after it.
        tray.SetIconOverride(figure.Icon(), u"tip");
        // The same figure again makes nothing.
        ASSERT_FALSE(figure.Update({load, LevelOf(load, 0)}, 16));
    }
    EXPECT_EQ(made, 10000);
    // Every icon the shell was handed but the last is gone.
    ASSERT_EQ(sent.size(), 10000u);
    // Steps of 997 test eleven handles, from 0 to 9970. The last icon is left out because the
    // figure still owns it.
    for (size_t i = 0; i + 1 < sent.size(); i += 997) {
        ICONINFO info{};
        EXPECT_FALSE(GetIconInfo(sent[i], &info)) << i;
    }
    const DWORD gdiAfter = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    const DWORD userAfter = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    // The margin of 8 absorbs a few unrelated objects, while a leak of one object per change would
    // add ten thousand.
    EXPECT_LE(gdiAfter, gdiBefore + 8) << "GDI objects";
    EXPECT_LE(userAfter, userBefore + 8) << "USER objects";
    // With counts of 0 the comparisons above hold without proving anything, so the output says so.
    if (gdiBefore == 0 && gdiAfter == 0) std::printf("[ note ] GetGuiResources reports no counts here\n");
    tray.Remove();
    sent.clear();
    DestroyWindow(owner);
}

// The balloon and the tooltip-only update as the shell receives them.
TEST(TrayFigureIcon, BalloonAndTooltipCalls) {
    // The texts are copied into strings, because the structure passed to the shell call need not
    // outlive it.
    struct Sent {
        DWORD message;
        UINT flags;
        std::wstring tip, title, info;
        DWORD infoFlags;
    };
    static std::vector<Sent> sent;
    struct Shell {
        static BOOL WINAPI Call(DWORD message, PNOTIFYICONDATAW nid) {
            sent.push_back({message, nid->uFlags, nid->szTip, nid->szInfoTitle, nid->szInfo, nid->dwInfoFlags});
            return TRUE;
        }
    };
    HWND owner = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    CTrayIcon tray;
    tray.SetShellCall(&Shell::Call);
    tray.SetOwner(owner);
    EXPECT_FALSE(tray.ShowBalloon(u"t", u"x"));  // no icon yet: nothing to attach it to
    tray.AddIcon(100, u"Mnemora", false);
    // Drops the call that added the icon, so that the balloon is the first entry.
    sent.clear();
    EXPECT_TRUE(tray.ShowBalloon(u"Memory cleaned", u"1.2 GB freed: System file cache"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].message, static_cast<DWORD>(NIM_MODIFY));
    // The flags are compared as a whole: a balloon must not send the icon or the tooltip along,
    // and the tooltip update below must send nothing but the tip.
    EXPECT_EQ(sent[0].flags, static_cast<UINT>(NIF_INFO));
    EXPECT_EQ(sent[0].title, L"Memory cleaned");
    EXPECT_EQ(sent[0].info, L"1.2 GB freed: System file cache");
    EXPECT_EQ(sent[0].infoFlags, static_cast<DWORD>(NIIF_INFO | NIIF_NOSOUND));
    tray.SetTooltip(u"Memory 62 %, 9.3 GB free");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].flags, static_cast<UINT>(NIF_TIP));
    EXPECT_EQ(sent[1].tip, L"Memory 62 %, 9.3 GB free");
    tray.Remove();
    DestroyWindow(owner);
    sent.clear();
}

// Without a window the size is the system's small icon size. With one it may depend on the
// window's monitor, so just the lower bound of 16 is checked.
TEST(TrayFigureIcon, SizeFromTheSystem) {
    const int size = TrayIconSize(nullptr);
    EXPECT_EQ(size, GetSystemMetrics(SM_CXSMICON));
    HWND w = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_GE(TrayIconSize(w), 16);
    DestroyWindow(w);
}

// Gives the answers a test puts into its fields and counts in listed how often the programs were
// asked for, which shows when that walk was skipped.
class FakeProbe : public IBusyProbe {
public:
    int NotificationState() override { return state; }
    std::vector<std::u16string> RunningPrograms() override {
        ++listed;
        return running;
    }
    // Not busy unless a test says otherwise.
    int state = QUNS_ACCEPTS_NOTIFICATIONS;
    std::vector<std::u16string> running;
    int listed = 0;
};

TEST(BusyProbe, ShellStatesAndThePauseList) {
    FakeProbe probe;
    probe.running = {u"explorer.exe", u"Game.exe"};
    // The list says "game.exe" and the running program is "Game.exe": case must not matter, and
    // the reason is expected in the list's spelling.
    const auto list = ParsePauseList(u"game.exe");
    struct Case {
        int state;
        bool withList;
        BusyReason want;
        int listed;  // whether the process list was walked
    };
    // The three full-screen states answer by themselves, so the processes are not walked. The
    // other states, 0 included, go on to the pause list, and an empty list again saves the walk.
    const Case cases[] = {
        {QUNS_BUSY, true, {BusyKind::FullScreen, {}}, 0},
        {QUNS_RUNNING_D3D_FULL_SCREEN, true, {BusyKind::Direct3D, {}}, 0},
        {QUNS_PRESENTATION_MODE, true, {BusyKind::Presentation, {}}, 0},
        {QUNS_ACCEPTS_NOTIFICATIONS, true, {BusyKind::PausedProgram, u"game.exe"}, 1},
        {QUNS_NOT_PRESENT, true, {BusyKind::PausedProgram, u"game.exe"}, 1},
        {0, true, {BusyKind::PausedProgram, u"game.exe"}, 1},
        {QUNS_ACCEPTS_NOTIFICATIONS, false, {}, 0},
    };
    for (const Case& c : cases) {
        probe.state = c.state;
        // The probe is shared by the cases, so its counter starts over for each.
        probe.listed = 0;
        EXPECT_EQ(QueryBusy(probe, c.withList ? list : std::vector<std::u16string>{}), c.want) << c.state;
        EXPECT_EQ(probe.listed, c.listed) << c.state;
    }
}

// Uses the real system. The test's own process is the one program that is sure to be running, so
// its name serves as the pause list.
TEST(BusyProbe, SystemProbeSeesThisProcess) {
    CSystemBusyProbe probe;
    const int state = probe.NotificationState();
    EXPECT_TRUE(state >= 0 && state <= 7) << state;  // up to QUNS_APP
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::u16string self = U(path);
    // Without a separator find_last_of gives npos, and npos + 1 is 0, so the whole text is kept.
    self = self.substr(self.find_last_of(u"\\/") + 1);
    EXPECT_EQ(FirstListedProgram(ParsePauseList(self), probe.RunningPrograms()), FoldName(self));
}

// Register returns a Windows error code, 0 for success. Two windows of one process are enough for
// the conflict, since the system refuses a second registration of the same keys.
TEST(GlobalHotkey, TakenByAnotherOwnerAndFreedAgain) {
    HWND a = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND b = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    const Hotkey key{kModCtrl | kModAlt | kModShift, 0x7B};  // Ctrl+Alt+Shift+F12
    {
        // The block ends the life of both objects while their windows still exist; the
        // registration after it depends on that.
        CGlobalHotkey first;
        ASSERT_EQ(first.Register(a, key), 0u);
        EXPECT_TRUE(first.Registered());
        CGlobalHotkey second;
        EXPECT_EQ(second.Register(b, key), static_cast<DWORD>(ERROR_HOTKEY_ALREADY_REGISTERED));
        EXPECT_FALSE(second.Registered());
    }
    // The first one's end unregistered it.
    CGlobalHotkey again;
    EXPECT_EQ(again.Register(b, key), 0u);
    again.Unregister();
    DestroyWindow(a);
    DestroyWindow(b);
}

// The controller on a sandboxed INI, a fake clock and a fake busy state.
class AutoCleanTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The static is set once per process, so repeated runs of the suite do not load the
        // archive again.
        static bool loaded = LoadLangArchive();
        ASSERT_TRUE(loaded);
    }
    void SetUp() override {
        // The tests compare log and menu texts literally, so the language is fixed to English.
        Lang().SetCurrentIndex(CLangArchive::kEnglish);
        // The INI path is shared by the whole process; TearDown puts the saved one back for the
        // tests that follow.
        saved_ = CIniSettings::Path();
        ini_ = box_.Root() + L"\\Mnemora.ini";
        CIniSettings::SetPath(ini_);
        now_ = 1000;
        // A real edit control takes the log, so that Log() can read back what the controller
        // wrote.
        log_ = CreateWindowExW(0, L"EDIT", L"", ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                               nullptr);
        dialog_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        // The controller is shut down first, while the log and dialog windows it was given still
        // exist.
        clean_.Shutdown();
        DestroyWindow(log_);
        DestroyWindow(dialog_);
        CIniSettings::SetPath(saved_);
    }
    // The INI must be written before Init, which takes the options from it, and the fake probe and
    // clock are in place by then, too. The callback just notes the origin and reports success: no
    // memory is cleaned, so the load stays whatever the test feeds in.
    void Start(const wchar_t* section) {
        WriteBytes(ini_, Utf16File(section));
        clean_.SetProbe(&probe_);
        clean_.SetClock([] { return now_; });
        clean_.Init(dialog_, log_, [this](CleanOrigin o) {
            starts_.push_back(o);
            return true;
        });
    }
    std::wstring Log() {
        // One unit more than the text, because GetWindowTextW also writes the closing zero; it is
        // cut off again below.
        std::wstring text(static_cast<size_t>(GetWindowTextLengthW(log_)) + 1, L'\0');
        GetWindowTextW(log_, text.data(), static_cast<int>(text.size()));
        text.resize(text.size() - 1);
        return text;
    }
    // Feeds two samples per second, and the clock moves on the second of each pair. Samples(10,
    // 50) thus makes 20 calls and takes now_ from 1000 to 1010. The free memory stays at 4 GB.
    void Samples(int64_t seconds, int load) {
        for (int64_t i = 0; i < seconds * 2; ++i) {
            if (i % 2) ++now_;
            clean_.OnSample(true, load, 4ull << 30);
        }
    }

    // Static, so that the clock functions need no capture; SetUp resets it for each test.
    static inline int64_t now_ = 0;
    Sandbox box_;
    std::wstring ini_, saved_;
    HWND log_ = nullptr, dialog_ = nullptr;
    FakeProbe probe_;
    CAutoClean clean_;
    std::vector<CleanOrigin> starts_;
};

// The load stays at 91 after the first start, as nothing is really cleaned. After the second start
// the wait has therefore grown from the configured 5 minutes to 10.
TEST_F(AutoCleanTest, ThresholdCleansOnceThenBacksOff) {
    Start(L"[Triggers]\r\nThreshold=80\r\nCoolDownMinutes=5\r\n");
    EXPECT_EQ(clean_.Options().threshold, 80);
    Samples(10, 50);
    EXPECT_TRUE(starts_.empty());
    Samples(60, 91);
    ASSERT_EQ(starts_.size(), 1u);
    EXPECT_EQ(starts_[0], CleanOrigin::Automatic);
    EXPECT_NE(Log().find(L"Automatic clean: memory load 91 % reached the threshold of 80 %."), std::wstring::npos)
        << Log();
    Samples(300, 91);  // the five minutes are over: once more, and the wait doubles
    EXPECT_EQ(starts_.size(), 2u);
    EXPECT_NE(Log().find(L"the next automatic clean waits 10 min."), std::wstring::npos) << Log();
}

// Two different reasons follow each other without a clean between them. The wait is counted across
// both: 600 and 600 seconds plus the recheck make the 21 minutes in the log, which names the later
// reason.
TEST_F(AutoCleanTest, BusyPostponesTheCleanAndSaysWhy) {
    Start(L"[Triggers]\r\nThreshold=70\r\nPauseWhileRunning=game.exe\r\n");
    probe_.state = QUNS_BUSY;
    Samples(600, 95);
    EXPECT_TRUE(starts_.empty());
    probe_.state = QUNS_ACCEPTS_NOTIFICATIONS;
    probe_.running = {u"GAME.EXE"};
    Samples(600, 95);
    EXPECT_TRUE(starts_.empty());
    probe_.running.clear();
    // The end of the busy state is noticed at the next recheck, so the samples run one second past
    // that interval.
    Samples(kBusyRecheckSeconds + 1, 95);
    ASSERT_EQ(starts_.size(), 1u);
    const std::wstring log = Log();
    EXPECT_NE(log.find(L"Automatic clean postponed: a full-screen program or game is running."), std::wstring::npos)
        << log;
    EXPECT_NE(log.find(L"Automatic clean postponed: game.exe is running."), std::wstring::npos) << log;
    EXPECT_NE(log.find(L"Postponed work runs now; it waited 21 min (game.exe is running)."), std::wstring::npos)
        << log;
}

TEST_F(AutoCleanTest, HotkeyCommandsAndBadKeysTextTold) {
    Start(L"[Triggers]\r\nHotkey=1\r\nHotkeyKeys=Ctrl+Hyper+Q\r\n");
    EXPECT_TRUE(clean_.Options().hotkeyOn);
    // Keys that cannot be read do not turn the hotkey off; the default keys take their place.
    EXPECT_EQ(clean_.Options().hotkey, kDefaultHotkey);
    EXPECT_EQ(Log(), L"");  // held while the window is built
    // The first sample lets the held message into the log.
    clean_.OnSample(true, 10, 0);
    EXPECT_NE(Log().find(L"The hotkey \"Ctrl+Hyper+Q\" in the INI file is not valid; Ctrl+Shift+F11 is used."),
              std::wstring::npos)
        << Log();
    // Called directly, so the test needs neither a key press nor a message loop.
    clean_.OnHotkey();
    ASSERT_EQ(starts_.size(), 1u);
    EXPECT_EQ(starts_[0], CleanOrigin::Hotkey);
    EXPECT_NE(Log().find(L"Clean by hotkey Ctrl+Shift+F11."), std::wstring::npos) << Log();
    // The menu commands change and store the options.
    EXPECT_TRUE(clean_.OnCommand(kCmdTriggerFirst + 3));  // 80 %
    EXPECT_TRUE(clean_.OnCommand(kCmdNotify));
    EXPECT_TRUE(clean_.OnCommand(kCmdHotkey));
    EXPECT_FALSE(clean_.OnCommand(kCmdTriggerFirst - 1));
    // The low word is a known command, but a high word of 1 means it is not a menu choice, so it
    // must be refused.
    EXPECT_FALSE(clean_.OnCommand(MAKEWPARAM(kCmdNotify, 1)));
    // The defaults passed here differ from the expected values, so a key that was never written
    // makes the check fail.
    EXPECT_EQ(CIniSettings::ReadInt(L"Triggers", L"Threshold", 0), 80);
    EXPECT_EQ(CIniSettings::ReadInt(L"Triggers", L"Notify", 1), 0);
    EXPECT_EQ(CIniSettings::ReadInt(L"Triggers", L"Hotkey", 1), 0);
    HMENU menu = CreatePopupMenu();
    clean_.AppendMenuItems(menu);
    // A search by command also goes into popups, so the threshold items are found although they
    // sit one level down.
    EXPECT_EQ(GetMenuState(menu, kCmdTriggerFirst + 3, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(GetMenuState(menu, kCmdTriggerFirst, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(GetMenuState(menu, kCmdNotify, MF_BYCOMMAND) & MF_CHECKED, 0u);
    wchar_t text[64] = {};
    GetMenuStringW(menu, kCmdHotkey, text, 64, MF_BYCOMMAND);
    EXPECT_STREQ(text, L"Hotkey Ctrl+Shift+F11");
    DestroyMenu(menu);
    // In a tray menu whose first popup holds the same items, the tray's own
    // items carry the checks, too.
    HMENU program = CreatePopupMenu();
    clean_.AppendMenuItems(program);
    HMENU tray = CreatePopupMenu();
    AppendMenuW(tray, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(program), L"Program");
    clean_.AppendMenuItems(tray, true);
    // Looked up by position, because a search by command would find the equal item in the Program
    // popup first.
    const int last = GetMenuItemCount(tray) - 1;
    EXPECT_EQ(GetMenuItemID(tray, last), kCmdNotify);
    EXPECT_EQ(GetMenuState(tray, last, MF_BYPOSITION) & MF_CHECKED, 0u);
    clean_.OnCommand(kCmdNotify);  // on again
    HMENU tray2 = CreatePopupMenu();
    clean_.AppendMenuItems(tray2, true);
    EXPECT_EQ(GetMenuState(tray2, GetMenuItemCount(tray2) - 1, MF_BYPOSITION) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    // The borrowed threshold popup is the Program popup's own.
    EXPECT_EQ(GetSubMenu(tray2, GetMenuItemCount(tray2) - 4), GetSubMenu(program, GetMenuItemCount(program) - 4));
    // DestroyMenu also destroys the popups inside a menu, and these ones belong to program or are
    // program itself. They are therefore detached first, which leaves them alive, and program is
    // destroyed once at the end. Going backwards keeps the remaining positions valid.
    for (HMENU m : {tray, tray2})
        for (int i = GetMenuItemCount(m) - 1; i >= 0; --i)
            if (GetSubMenu(m, i)) RemoveMenu(m, i, MF_BYPOSITION);
    DestroyMenu(tray);
    DestroyMenu(tray2);
    DestroyMenu(program);
}

// The balloon after a clean the program started (trigger, hotkey), never
// after one the user started from the window, and not when turned off.
TEST_F(AutoCleanTest, NotificationOnlyForCleansNotStartedFromTheWindow) {
    // Holds title and text of the balloons alone; other calls to the shell are not recorded.
    static std::vector<std::wstring> balloons;
    struct Shell {
        static BOOL WINAPI Call(DWORD, PNOTIFYICONDATAW nid) {
            if (nid->uFlags & NIF_INFO) balloons.push_back(std::wstring(nid->szInfoTitle) + L"|" + nid->szInfo);
            return TRUE;
        }
    };
    TrayIcon().SetShellCall(&Shell::Call);
    TrayIcon().SetOwner(dialog_);
    TrayIcon().AddIcon(100, u"Mnemora", false);
    Start(L"[Triggers]\r\n");
    CleanReport report;
    CleanRow ws;
    ws.id = AreaId::WorkingSets;
    ws.result.status = AreaStatus::Done;
    // 1288 MB divided by 1024 is 1.26 GB, shown rounded as 1.3.
    ws.freedBytes = int64_t{1288} << 20;  // 1.3 GB
    CleanRow cache;
    cache.id = AreaId::SystemFileCache;
    // An area that was not cleaned must not appear in the balloon, which names just the working
    // sets.
    cache.result.status = AreaStatus::NotSupported;
    report.rows = {ws, cache};
    // Every clean the user did not start from the window leaves one event,
    // with or without the balloon.
    struct Recorder : IEventSink {
        void Write(const EventRecord& r) override { records.push_back(r); }
        std::vector<EventRecord> records;
    } recorder;
    // The sink is a local object, so it is taken out again before the test ends and before its
    // records are read.
    SetEventSinkForTest(&recorder);
    clean_.OnCleanFinished(report, CleanOrigin::User);
    EXPECT_TRUE(balloons.empty());
    clean_.OnCleanFinished(report, CleanOrigin::Automatic);
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0], L"Memory cleaned|1.3 GB freed: Working sets of all processes");
    clean_.OnCommand(kCmdNotify);  // off
    // With notifications off no second balloon appears, but the event is still written: two
    // records in all, for the automatic and the hotkey clean, none for the user's.
    clean_.OnCleanFinished(report, CleanOrigin::Hotkey);
    EXPECT_EQ(balloons.size(), 1u);
    SetEventSinkForTest(nullptr);
    ASSERT_EQ(recorder.records.size(), 2u);
    EXPECT_EQ(recorder.records[0].id, kEventCleanAutomatic);
    EXPECT_EQ(recorder.records[1].id, kEventCleanHotkey);
    EXPECT_NE(recorder.records[1].text.find(u"Working sets of all processes"), std::u16string::npos);
    TrayIcon().Remove();
    // The tray icon is shared by the process, so the recording function must not stay behind for
    // later tests.
    TrayIcon().SetShellCall(nullptr);
    balloons.clear();
}

// The figure: the icon goes to the shell when the shown number changes, the
// tooltip alone only when the mouse comes over the icon.
TEST_F(AutoCleanTest, TrayFigureCallsTheShellOnlyForChanges) {
    struct Call {
        UINT flags;
        std::wstring tip;
    };
    static std::vector<Call> calls;
    struct Shell {
        static BOOL WINAPI Call(DWORD message, PNOTIFYICONDATAW nid) {
            // Only changes are recorded; adding and removing the icon go by unseen.
            if (message == NIM_MODIFY) calls.push_back({nid->uFlags, nid->szTip});
            return TRUE;
        }
    };
    TrayIcon().SetShellCall(&Shell::Call);
    TrayIcon().SetOwner(dialog_);
    TrayIcon().AddIcon(100, u"Mnemora", false);
    calls.clear();
    Start(L"[Triggers]\r\nTrayFigure=1\r\n");
    const uint64_t gb = 1ull << 30;
    // The first sample sends the figure and its tooltip together; 93 / 10 of a GB is the 9.3 in
    // the text.
    clean_.OnSample(true, 62, gb * 93 / 10);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].flags, static_cast<UINT>(NIF_ICON | NIF_TIP));
    EXPECT_EQ(calls[0].tip, L"Memory 62 %, 9.3 GB free");
    // A minute of samples with the same load and a changing free figure: no call.
    for (int i = 0; i < 120; ++i) {
        if (i % 2) ++now_;
        // The free memory runs from 5.0 to 5.6 GB. The last round has i = 119, and 119 % 7 is 0,
        // so 5.0 GB is what the tooltip must show once the mouse comes.
        clean_.OnSample(true, 62, gb * (50 + i % 7) / 10);
    }
    EXPECT_EQ(calls.size(), 1u);
    clean_.OnTrayMouseMove();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].flags, static_cast<UINT>(NIF_TIP));
    EXPECT_EQ(calls[1].tip, L"Memory 62 %, 5.0 GB free");
    clean_.OnTrayMouseMove();  // nothing new
    EXPECT_EQ(calls.size(), 2u);
    // A jump of the load: a new icon with its tooltip.
    clean_.OnSample(true, 91, gb);
    // The load and the free memory both changed, so icon and tooltip go out in one call, without
    // waiting for the mouse.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].flags, static_cast<UINT>(NIF_ICON | NIF_TIP));
    EXPECT_EQ(calls[2].tip, L"Memory 91 %, 1.0 GB free");
    // Turned off: the resource icon and the product name come back.
    clean_.OnCommand(kCmdTrayFigure);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[3].tip, L"Mnemora");
    TrayIcon().Remove();
    TrayIcon().SetShellCall(nullptr);
    calls.clear();
}

TEST_F(AutoCleanTest, HotkeyHeldElsewhereIsToldOnceAcrossStarts) {
    // This window plays the other program and holds the default keys before the controller starts.
    HWND other = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    CGlobalHotkey holder;
    ASSERT_EQ(holder.Register(other, kDefaultHotkey), 0u);
    Start(L"[Triggers]\r\nHotkey=1\r\n");
    clean_.OnSample(true, 10, 0);
    const std::wstring taken = L"The hotkey Ctrl+Shift+F11 is taken by another program";
    EXPECT_NE(Log().find(taken), std::wstring::npos) << Log();
    wchar_t told[64] = {};
    // The INI remembers which keys the user was told about, and that is what the next start goes
    // by.
    CIniSettings::ReadString(L"Triggers", L"HotkeyTakenTold", told, 64);
    EXPECT_STREQ(told, L"Ctrl+Shift+F11");
    // The next start: still taken, not told again.
    clean_.Shutdown();
    SetWindowTextW(log_, L"");
    // Set up by hand and not through Start, which would rewrite the INI and lose the remembered
    // keys.
    CAutoClean second;
    second.SetProbe(&probe_);
    second.SetClock([] { return now_; });
    second.Init(dialog_, log_, [](CleanOrigin) { return true; });
    // The sample lets held messages out, so a log without the message really means it was not told
    // again.
    second.OnSample(true, 10, 0);
    EXPECT_EQ(Log().find(taken), std::wstring::npos) << Log();
    // Free again: it registers, and a later loss would be told anew.
    second.Shutdown();
    // The keys must be free before the third controller starts; its Init then registers them and
    // empties the remembered text, without needing a sample.
    holder.Unregister();
    CAutoClean third;
    third.SetClock([] { return now_; });
    third.Init(dialog_, log_, [](CleanOrigin) { return true; });
    told[0] = 0;
    CIniSettings::ReadString(L"Triggers", L"HotkeyTakenTold", told, 64);
    EXPECT_STREQ(told, L"");
    third.Shutdown();
    DestroyWindow(other);
}

}  // namespace
