// The shared command handler on a real window: every System, Info and paths
// command as the exact start it asks for (through a recording launcher), the
// elevated restart, the autostart switch on a private registry hive, the
// Info box, the icon table and the system launcher's quiet failure.
#include <windows.h>
#include <shlobj.h>
#include <delayimp.h>

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/dlg_base_win.h"
#include "framework/exe_path_win.h"
#include "framework/launch_win.h"
#include "framework/menu_icon_sink_win.h"
#include "framework/system_library_win.h"
#include "framework/wstr_win.h"
#include "framework_test_env.h"
#include "launch_recorder.h"
#include "mainwnd/info_texts.h"
#include "mainwnd/shared_commands_win.h"
#include "registry_sandbox.h"
#include "settings/autostart_win.h"

using namespace framework_test;
using launch_test::Describe;
using launch_test::RecordingLauncher;

namespace {

class CommandDialog : public CDlgBase {
public:
    HWND Open() {
        bytes_ = TestTemplate();
        return CreateFromMemory(1, bytes_.data(), bytes_.size());
    }

private:
    std::vector<uint8_t> bytes_;
};

std::wstring System(const wchar_t* name) { return SystemFolderFile(name); }
// Asks for a file with the dummy name x and cuts the last two characters, the backslash and the x,
// so C:\Windows\System32\x becomes C:\Windows\System32 with no trailing separator.
std::wstring SystemDir() {
    std::wstring s = System(L"x");
    return s.substr(0, s.size() - 2);
}
std::wstring Info(int id) { return W(AppInfoText(id)); }

std::wstring WordpadPath() {
    wchar_t dir[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, dir);
    return std::wstring(dir) + L"\\Windows NT\\Accessories\\wordpad.exe";
}

LaunchRecord Open(const std::wstring& file, const std::wstring& parameters = L"", HWND owner = nullptr,
                  bool noRedirection = false) {
    LaunchRecord r;
    r.verb = L"open";
    r.file = file;
    r.parameters = parameters;
    r.show = SW_SHOW;
    r.owner = owner;
    r.noFsRedirection = noRedirection;
    return r;
}
// System tools are expected without an owner and with file system redirection off, because Windows
// otherwise sends a 32-bit process that asks for System32 to SysWOW64, where a tool that exists
// only as 64-bit is not found.
LaunchRecord Tool(const wchar_t* name, const std::wstring& parameters = L"") {
    return Open(System(name), parameters, nullptr, true);
}

class SharedCommands : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureEnvironment();
        SetSharedCommandHandler(&HandleSharedCommand);
    }
    // Handler, language and thread queue outlive a test, so each is put back. A test may have
    // closed the window itself, hence the check, and a closing window can leave a quit message
    // that would reach the next test.
    void TearDown() override {
        if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
        SetSharedCommandHandler(nullptr);
        SetLangIndex(CLangArchive::kEnglish);
        int code;
        while (TakeQuit(&code)) {
        }
        Pump(0);
    }
    void OpenDialog() {
        hwnd_ = dlg_.Open();
        ASSERT_NE(hwnd_, nullptr);
        Pump(50);
    }
    // The one start a command asked for.
    LaunchRecord StartOf(UINT id) {
        launches_.seen.clear();
        // SendMessageW returns only after the window has handled the command, so the start is
        // already recorded.
        SendMessageW(hwnd_, WM_COMMAND, id, 0);
        EXPECT_EQ(launches_.seen.size(), 1u) << "command " << id;
        // A command that started nothing yields a blank record, since back() on an empty vector is
        // undefined.
        return launches_.seen.empty() ? LaunchRecord{} : launches_.seen.back();
    }

    IniFile ini_;
    RecordingLauncher launches_;
    CommandDialog dlg_;
    HWND hwnd_ = nullptr;
};

// Each row pairs a command with the whole record it must produce. Row 44957, for example, wants
// the verb open, msconfig.exe in the system folder, the parameter -2, SW_SHOW, no owner and
// redirection off. Only Notepad and Wordpad have the dialog as owner. The table copies hwnd_ when
// it is built, so the dialog must be open first.
TEST_F(SharedCommands, EveryToolInfoPageAndPathCommandStartsExactlyItsTarget) {
    OpenDialog();
    const std::wstring ini = CIniSettings::Path();
    struct Case {
        UINT id;
        LaunchRecord expected;
    } cases[] = {
        {44965, Tool(L"mdsched.exe")},
        {44951, Tool(L"compmgmt.msc")},
        {44966, Tool(L"perfmon.exe")},
        {44967, Tool(L"resmon.exe")},
        {44954, Tool(L"taskmgr.exe")},
        {44955, Open(System(L"rundll32.exe"), L"shell32.dll,Control_RunDLL sysdm.cpl,,3")},
        {44956, Tool(L"msinfo32.exe")},
        {44957, Tool(L"msconfig.exe", L"-2")},
        {44933, Open(System(L"notepad.exe"), L"", hwnd_)},
        {44934, Open(WordpadPath(), L"", hwnd_)},
        {33206, Open(Info(21) + L"?seite=faq-Mnemora")},
        {32821, Open(Info(24))},
        {1031, Open(Info(24))},
        {32913, Open(Info(24) + L"/History")},
        {32914, Open(Info(21) + L"/?seite=paypal&Program=Mnemora")},
        {33205, Open(ExeFolder())},
        {33208, Open(ini.substr(0, ini.rfind(L'\\')))},
        {33209, Open(ini)},
    };
    for (const Case& c : cases) {
        const LaunchRecord got = StartOf(c.id);
        EXPECT_EQ(got, c.expected) << c.id << "\n  got      " << Describe(got) << "\n  expected "
                                   << Describe(c.expected);
    }
    // The removal tool: the command interpreter of the system folder, hidden
    // and elevated, ending with the tool (no interpreter left waiting).
    LaunchRecord mrt;
    mrt.verb = L"runas";
    mrt.file = System(L"cmd.exe");
    mrt.parameters = L"/c \"" + System(L"mrt.exe") + L"\"";
    mrt.folder = SystemDir();
    mrt.show = SW_HIDE;
    mrt.noFsRedirection = true;
    const LaunchRecord got = StartOf(44958);
    EXPECT_EQ(got, mrt) << Describe(got);
    EXPECT_TRUE(IsWindow(hwnd_));
}

TEST_F(SharedCommands, GermanOpensTheGermanAddressOfEachPage) {
    OpenDialog();
    // The language changes after the dialog is open, so the address has to be chosen when the
    // command arrives. German uses texts 20 and 23 where English uses 21 and 24.
    SetLangIndex(CLangArchive::kGerman);
    EXPECT_EQ(StartOf(33206).file, Info(20) + L"?seite=faq-Mnemora");
    EXPECT_EQ(StartOf(32914).file, Info(20) + L"/?seite=paypal&Program=Mnemora");
    EXPECT_EQ(StartOf(32821).file, Info(23));
    EXPECT_EQ(StartOf(32913).file, Info(23) + L"/History");
    // If both languages had the same address, the first two checks would pass without any switch.
    EXPECT_NE(Info(20), Info(21));
}

// The whole wParam has to match, not just its low word. MAKEWPARAM(44954, 1) is 65536 + 44954 =
// 110490, so a control notification that shares the task manager's id does not start it.
TEST_F(SharedCommands, OnlyTheWholeCommandIsTakenAndOtherIdsFallThrough) {
    OpenDialog();
    SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(44954, 1), 0);  // a notification with the tool's id
    SendMessageW(hwnd_, WM_COMMAND, 33150, 0);                  // the language menu's: not ours
    SendMessageW(hwnd_, WM_COMMAND, 44999, 0);                  // no such command
    EXPECT_TRUE(launches_.seen.empty());
    EXPECT_TRUE(IsWindow(hwnd_));
}

// The same record is expected twice and only the recorder's answer differs, so the window's fate
// must hang on the result of the start. Closing first would leave the user with no instance when
// the elevation prompt is declined.
TEST_F(SharedCommands, RunInAdminModeRestartsElevatedWithTheMarkerAndClosesOnlyAfterAStart) {
    OpenDialog();
    LaunchRecord expected;
    expected.verb = L"runas";
    expected.file = ExePath();
    expected.parameters = L"RESTART_LOOMWISE_2018";
    expected.folder = ExeFolder();
    expected.show = SW_SHOWNORMAL;
    // Refused or failed: the instance stays and nothing is said.
    EXPECT_EQ(StartOf(33202), expected) << Describe(launches_.seen.back());
    EXPECT_TRUE(IsWindow(hwnd_));
    int code = -1;
    EXPECT_FALSE(TakeQuit(&code));
    // Started: this instance closes.
    launches_.succeed = true;
    EXPECT_EQ(StartOf(33202), expected);
    EXPECT_FALSE(IsWindow(hwnd_));
    ASSERT_TRUE(TakeQuit(&code));
    EXPECT_EQ(code, 0);
}

TEST_F(SharedCommands, StartWithWindowsWritesAndRemovesTheRunValueAndShowsWhatExists) {
    registry_test::PrivateCurrentUser hive;
    // Checked before anything is toggled: without the private hive the test would write to the Run
    // key of the real user.
    ASSERT_TRUE(hive.Active());
    OpenDialog();
    EXPECT_FALSE(dlg_.AutostartOn());

    SendMessageW(hwnd_, WM_COMMAND, 1100, 0);
    const registry_test::RawValue on = registry_test::ReadRaw(HKEY_CURRENT_USER, kRunKey, L"Mnemora");
    ASSERT_TRUE(on.exists);
    EXPECT_EQ(on.type, static_cast<DWORD>(REG_SZ));
    // The path is quoted because a Run value is a command line: unquoted, a path with spaces could
    // be split at the first one.
    EXPECT_EQ(on.bytes, registry_test::Utf16Bytes(L"\"" + ExePath() + L"\" -bg"));
    EXPECT_TRUE(dlg_.AutostartOn());
    EXPECT_EQ(SendDlgItemMessageW(hwnd_, 1100, BM_GETCHECK, 0, 0), BST_CHECKED);

    SendMessageW(hwnd_, WM_COMMAND, 1100, 0);
    EXPECT_FALSE(registry_test::ReadRaw(HKEY_CURRENT_USER, kRunKey, L"Mnemora").exists);
    EXPECT_FALSE(dlg_.AutostartOn());
    EXPECT_EQ(SendDlgItemMessageW(hwnd_, 1100, BM_GETCHECK, 0, 0), BST_UNCHECKED);

    // Someone else removed the value while the flag said on: the switch
    // cannot delete it, and the flag follows the registry, not the wish.
    SendMessageW(hwnd_, WM_COMMAND, 1100, 0);
    registry_test::DeleteValue(HKEY_CURRENT_USER, kRunKey, L"Mnemora");
    // The flag is a stored state, so deleting the value behind its back does not change it until
    // the next toggle.
    ASSERT_TRUE(dlg_.AutostartOn());
    SendMessageW(hwnd_, WM_COMMAND, 1100, 0);
    EXPECT_FALSE(dlg_.AutostartOn());
}

TEST_F(SharedCommands, AnOpeningWindowFindsTheValueAndMovesItToThisCopy) {
    registry_test::PrivateCurrentUser hive;
    ASSERT_TRUE(hive.Active());
    // The value has to exist before the dialog opens, since it is looked for then. It names
    // another folder, so a rewritten value can be told from one merely found.
    ASSERT_TRUE(AutostartWrite(L"Mnemora", L"\"C:\\Old place\\Mnemora.exe\" -bg", false));
    OpenDialog();
    EXPECT_TRUE(dlg_.AutostartOn());
    EXPECT_EQ(SendDlgItemMessageW(hwnd_, 1100, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(registry_test::ReadRaw(HKEY_CURRENT_USER, kRunKey, L"Mnemora").bytes,
              registry_test::Utf16Bytes(L"\"" + ExePath() + L"\" -bg"));
}

// Reads the text of the message box our thread shows, then closes it.
class BoxReader {
public:
    // The message box blocks the test's thread inside SendMessageW, so a second thread has to find
    // and close it. It looks every 25 ms, at most 200 times, which gives the box about 5 seconds
    // to appear.
    explicit BoxReader(const std::wstring& caption)
        : thread_([this, caption] {
              for (int i = 0; i < 200 && !done_; ++i) {
                  HWND box = FindWindowW(L"#32770", caption.c_str());
                  if (box) {
                      wchar_t text[2048] = {};
                      GetDlgItemTextW(box, 0xFFFF, text, 2048);
                      text_ = text;
                      owner_ = GetWindow(box, GW_OWNER);
                      PostMessageW(box, WM_COMMAND, IDOK, 0);
                      return;
                  }
                  Sleep(25);
              }
          }) {}
    ~BoxReader() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // Joining first makes text_ readable without a lock. Call it after the box has closed, because
    // setting done_ stops the search. If no box turned up, the text is empty.
    std::wstring Text() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
        return text_;
    }
    // Does not join, so read it only after Text() has returned.
    HWND Owner() const { return owner_; }

private:
    std::atomic<bool> done_{false};
    std::wstring text_;
    HWND owner_ = nullptr;
    // Declared last because members are initialised in order: the thread starts in the constructor
    // and uses the members above at once.
    std::thread thread_;
};

TEST_F(SharedCommands, InfoShowsTheAboutTextOwnedByTheWindow) {
    OpenDialog();
    BoxReader reader(W(LangText(90)));
    SendMessageW(hwnd_, WM_COMMAND, 32915, 0);
    const std::wstring text = reader.Text();
    EXPECT_EQ(text.rfind(L"Optimize RAM and reclaim free memory!", 0), 0u) << Narrow(text);
    EXPECT_NE(text.find(L"-bg\t(Start To-Tray)"), std::wstring::npos) << Narrow(text);
    EXPECT_NE(text.find(L"-ini://path-toini/xxx.ini"), std::wstring::npos) << Narrow(text);
    EXPECT_EQ(reader.Owner(), hwnd_);
}

class IconRecorder final : public IMenuIconSink {
public:
    UINT AddIcon(HICON icon, UINT commandId) override {
        if (!icon) return 0;
        ids.push_back(commandId);
        return commandId;
    }
    std::vector<UINT> ids;
};

TEST(MenuIcons, TableEntersOnlyItsCommandsAndNotepadAndWordpadAlways) {
    IconRecorder sink;
    LoadMenuIconTable(sink, nullptr);
    const std::set<UINT> table = {44955, 32916, 32817, 32818, 33206, 44992, 32914, 32821, 32913, 32915, 1132,
                                  44933, 44934, 57670, 32917, 32918, 33205, 33208, 32919, 33204, 44993, 32920,
                                  33209, 33100, 33101, 33202, 33203, 44932, 32921, 32205, 32204};
    // The check runs one way only: the table may hold ids that were not recorded, since an icon
    // can be missing on a given system.
    for (UINT id : sink.ids) EXPECT_TRUE(table.count(id)) << id;
    const std::set<UINT> got(sink.ids.begin(), sink.ids.end());
    // The test program carries no icon of its own; Notepad's serves three commands.
    for (UINT id : {44933u, 44934u, 33101u}) EXPECT_TRUE(got.count(id)) << id;
    EXPECT_FALSE(got.count(1132)) << "no caption images were given";
}

TEST(SystemLauncher, AProgramThatIsNotThereFailsQuietly) {
    LaunchRecord r;
    r.verb = L"open";
    r.file = SystemDir() + L"\\no-such-tool-here.exe";
    r.show = SW_SHOW;
    r.noFsRedirection = true;
    const DWORD start = GetTickCount();
    EXPECT_FALSE(Launcher().Start(r));
    // No error box waited for an answer.
    EXPECT_LT(GetTickCount() - start, 10000u);
    EXPECT_EQ(FindWindowW(L"#32770", nullptr), nullptr);
}

// The order is off, then on: left off, redirection would stay disabled for this thread and affect
// its later file and DLL lookups. A native process expects false from both calls.
TEST(SystemLauncher, RedirectionSwitchAnswersOnlyForA32BitProcessOn64BitWindows) {
    BOOL wow = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow);
    EXPECT_EQ(SetFsRedirection(false), wow != FALSE);
    EXPECT_EQ(SetFsRedirection(true), wow != FALSE);
    // Scoped: on again however the scope ends.
    { CFsRedirectionOff off; EXPECT_EQ(off.Active(), wow != FALSE); }
    EXPECT_NE(GetFileAttributesW(System(L"kernel32.dll").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(SystemLibrary, LoadsFromTheSystemFolderOnly) {
    HMODULE mapi = LoadSystemLibrary(L"MAPI32.DLL");
    ASSERT_NE(mapi, nullptr);
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(mapi, path, MAX_PATH);
    EXPECT_EQ(_wcsnicmp(path, SystemDir().c_str(), SystemDir().size()), 0) << Narrow(path);
    // A DLL that only the program's folder could hold is not found.
    const std::wstring beside = ExeFolder() + L"\\mnemora-test-only.dll";
    // This copies a DLL that has just loaded, so a refusal under the new name points to the folder
    // searched and not to the file.
    ASSERT_TRUE(CopyFileW(path, beside.c_str(), FALSE));
    EXPECT_EQ(LoadSystemLibrary(L"mnemora-test-only.dll"), nullptr);
    DeleteFileW(beside.c_str());
}

// The DLLs linked for loading at their first call go through the program's
// own hook, which takes the system folder's copy even when the program's
// folder holds a file of that name.
TEST(SystemLibrary, LateBoundDllsComeFromTheSystemFolder) {
    // The delay-load helper calls through this pointer, which is null unless the program supplies
    // a hook.
    ASSERT_NE(__pfnDliNotifyHook2, nullptr);
    const std::wstring decoy = ExeFolder() + L"\\wsock32.dll";
    // The decoy is a different but loadable DLL, so a hook that searched the program's folder
    // would return a module with the wrong path.
    ASSERT_TRUE(CopyFileW(System(L"mapi32.dll").c_str(), decoy.c_str(), FALSE));
    DelayLoadInfo info{};
    info.cb = sizeof(info);
    info.szDll = "wsock32.dll";
    // A non-null answer to this notification is the module the delay-load helper uses in place of
    // its own LoadLibrary call.
    HMODULE module = reinterpret_cast<HMODULE>(__pfnDliNotifyHook2(dliNotePreLoadLibrary, &info));
    ASSERT_NE(module, nullptr);
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(module, path, MAX_PATH);
    EXPECT_EQ(_wcsicmp(path, System(L"wsock32.dll").c_str()), 0) << Narrow(path);
    FreeLibrary(module);
    DeleteFileW(decoy.c_str());
    // Every other notification is left to the runtime.
    EXPECT_EQ(__pfnDliNotifyHook2(dliNotePreGetProcAddress, &info), nullptr);
}

}  // namespace
