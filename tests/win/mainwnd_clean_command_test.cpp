// The main window's clean command on a window of its own: refused while a
// pass runs, one clean at a time with the Start button off meanwhile, the
// report in the log and at the observer with its origin, the areas from and
// to "[Clean]", and the rebound line that a new clean replaces.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "../unit/reclaim_clean_fake.h"
#include "engine_win_test_util.h"
#include "lang/lang_archive.h"
#include "mainwnd/clean_command_win.h"
#include "mainwnd/clean_menu_model.h"
#include "mainwnd/main_texts.h"
#include "reclaim/clean_report_text.h"
#include "settings/ini_settings_win.h"
#include "settings_sandbox.h"

namespace {

// A window procedure is a plain function and cannot see the fixture, so the command and the pass
// state reach it through these globals. While g_command is null, as during window creation,
// messages get the default handling.
CCleanCommand* g_command = nullptr;
bool g_passRunning = false;

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // Route returns true when it has dealt with the message, and `result` is then the answer to
    // give back.
    if (g_command && g_command->Route(hwnd, msg, wParam, lParam, g_passRunning, result)) return result;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

std::wstring LogText(HWND window) {
    wchar_t buffer[8192] = {};
    GetDlgItemTextW(window, kIdLog, buffer, 8192);
    return buffer;
}

class CleanCommand : public ::testing::Test {
protected:
    void SetUp() override {
        engine_test::UseEnglishTexts();
        oldIni_ = CIniSettings::Path();
        // The settings live in a sandbox folder, so the tests neither read nor change the user's
        // own file.
        ini_ = sandbox_.Dir(L"ini") + L"\\Mnemora.ini";
        CIniSettings::SetPath(ini_);
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"MnemoraCleanCommandTest";
        // The class stays registered after the first test, so later calls fail; the result is
        // ignored because the window is created by class name.
        RegisterClassW(&wc);
        window_ = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                                  wc.hInstance, nullptr);
        // Log and Start button are bare child controls. The command finds them by their ids, so no
        // real dialog is needed.
        CreateWindowExW(0, L"EDIT", L"", WS_CHILD | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, 0, 0, 200, 100, window_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdLog)), nullptr, nullptr);
        CreateWindowExW(0, L"BUTTON", L"", WS_CHILD, 0, 0, 50, 20, window_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdStart)), nullptr, nullptr);
        // The command asks this factory for the system it cleans. The fake gives it three
        // processes, and systems_ counts the requests, which shows whether a refused command got
        // as far as starting anything.
        command_.emplace([this] {
            auto sys = std::make_unique<CFakeCleanSystem>();
            sys->processes = {10, 11, 12};
            sys->callMs = 1;
            ++systems_;
            return std::unique_ptr<ICleanSystem>(std::move(sys));
        });
        g_command = &*command_;
        g_passRunning = false;
        SetCleanObserver([this](const CleanReport& r, CleanOrigin o) {
            observed_ = r;
            origin_ = o;
        });
    }
    // The observer captures `this` and must go first. g_command is cleared before the command is
    // destroyed, so that messages sent while the window goes down cannot reach a dead object.
    void TearDown() override {
        SetCleanObserver(nullptr);
        g_command = nullptr;
        command_.reset();
        DestroyWindow(window_);
        CIniSettings::SetPath(oldIni_);
    }

    // Pumps until the observer saw a report.
    bool WaitForReport() {
        // Gives up after ten seconds. The unsigned difference stays right even if the tick count
        // wraps. A report left from an earlier clean ends the wait at once, so observed_ must be
        // reset before the next one.
        const DWORD start = GetTickCount();
        MSG msg;
        while (!observed_ && GetTickCount() - start < 10000) {
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            Sleep(5);
        }
        return observed_.has_value();
    }
    // For the clean command lParam carries the origin; the default of 0 arrives as
    // CleanOrigin::User.
    LRESULT Command(WPARAM id, LPARAM lParam = 0) { return SendMessageW(window_, WM_COMMAND, id, lParam); }

    settings_test::Sandbox sandbox_;
    std::wstring oldIni_, ini_;
    HWND window_ = nullptr;
    std::optional<CCleanCommand> command_;
    int systems_ = 0;
    std::optional<CleanReport> observed_;
    CleanOrigin origin_ = CleanOrigin::User;
};

TEST_F(CleanCommand, RefusedDuringAPassThenOneCleanWithItsReportAndOrigin) {
    g_passRunning = true;
    Command(kCmdCleanNow);
    EXPECT_FALSE(command_->Busy());
    EXPECT_EQ(systems_, 0);

    g_passRunning = false;
    // Written after the command object was made, and not followed by Load: the clean itself must
    // pick up the stored areas. "ws,registry" then gives two rows in that order.
    WritePrivateProfileStringW(L"Clean", L"Areas", L"ws,registry", ini_.c_str());
    Command(kCmdCleanNow, static_cast<LPARAM>(CleanOrigin::Automatic));
    // The clean goes on after the command has returned, so the busy state can be seen here, before
    // WaitForReport starts to pump.
    EXPECT_TRUE(command_->Busy());
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window_, kIdStart))) << "no pass while a clean runs";
    Command(kCmdCleanNow);  // a second one is refused while the first runs
    ASSERT_TRUE(WaitForReport());
    // Still 1: the second command was turned down before it asked for a system.
    EXPECT_EQ(systems_, 1);
    EXPECT_FALSE(command_->Busy());
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window_, kIdStart)));
    EXPECT_EQ(origin_, CleanOrigin::Automatic);
    ASSERT_EQ(observed_->rows.size(), 2u);
    EXPECT_EQ(observed_->rows[0].id, AreaId::WorkingSets);
    EXPECT_EQ(observed_->rows[1].id, AreaId::RegistryCache);
    const std::wstring log = LogText(window_);
    // The cast works because wchar_t is 16 bits wide on Windows, like the char16_t of the language
    // texts.
    EXPECT_NE(log.find(reinterpret_cast<const wchar_t*>(LangText(kTextFirstArea + 6))), std::wstring::npos);
    EXPECT_NE(log.find(L"============================================\r\n"), std::wstring::npos) << engine_test::A(std::u16string(log.begin(), log.end()));

    // The rebound line comes with the timer; a new clean drops a pending one.
    SendMessageW(window_, WM_TIMER, kCleanReboundTimer, 0);
    const std::wstring rebound = reinterpret_cast<const wchar_t*>(LangText(kTextRebound));
    // Only the fixed words before the first placeholder can be searched for, as the figures differ
    // from run to run.
    const std::wstring prefix = rebound.substr(0, rebound.find(L'%'));
    const std::wstring withLine = LogText(window_);
    EXPECT_NE(withLine.find(prefix), std::wstring::npos) << "freed memory gets its rebound line";
    // Otherwise WaitForReport would return at once with the first clean's report.
    observed_.reset();
    Command(kCmdCleanNow);
    SendMessageW(window_, WM_TIMER, kCleanReboundTimer, 0);  // during the new clean: the old line is gone
    ASSERT_TRUE(WaitForReport());
    EXPECT_EQ(origin_, CleanOrigin::User);
    const std::wstring after = LogText(window_);
    // The search starts just behind the first rebound line, so a hit would mean that the dropped
    // line was written after all.
    EXPECT_EQ(after.find(prefix, withLine.find(prefix) + prefix.size()), std::wstring::npos);
}

TEST_F(CleanCommand, AreaCommandsToggleTheStoredChoice) {
    WritePrivateProfileStringW(L"Clean", L"Areas", L"???", ini_.c_str());  // damaged: the defaults
    // Toggling starts from the defaults: working sets are on and go off, the modified list is off
    // and comes on. The names are stored in a fixed order, not in the order of the clicks, so
    // "modified" stands second.
    Command(CleanAreaCommand(AreaId::WorkingSets));
    Command(CleanAreaCommand(AreaId::ModifiedList));
    wchar_t buffer[256] = {};
    GetPrivateProfileStringW(L"Clean", L"Areas", L"", buffer, 256, ini_.c_str());
    EXPECT_STREQ(buffer, L"filecache,modified,standby0,combined,registry");
    command_->Load();
    EXPECT_EQ(command_->Areas(), (DefaultAreas() ^ AreaBit(AreaId::WorkingSets)) | AreaBit(AreaId::ModifiedList));
    WritePrivateProfileStringW(L"Clean", L"Exclude", L"a.exe; B.EXE", ini_.c_str());
    WritePrivateProfileStringW(L"Clean", L"BatchSize", L"-3", ini_.c_str());
    command_->Load();
    // The list is split at the semicolon, the blank after it is dropped and the letter case is
    // kept.
    EXPECT_EQ(command_->Options().excludedNames, (std::vector<std::u16string>{u"a.exe", u"B.EXE"}));
    // A negative size is not taken over; the default stands in for it.
    EXPECT_EQ(command_->Options().batchSize, kDefaultBatchSize);
}

}  // namespace
