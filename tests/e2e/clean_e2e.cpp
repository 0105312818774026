// "Clean memory now" of the real Mnemora.exe, chosen from the Program menu
// with the keys a user would press: the report in the run log has one row
// per chosen area, in area order, in the window's language; under Wine the
// calls it lacks show as not supported. Pictures of the "Memory areas"
// popup, the tray menu and the report in English and German.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "driver.h"
#include "support.h"
#include "lang/lang_archive.h"
#include "main_window.h"

using namespace e2e;

namespace {

constexpr UINT kTrayCallback = WM_APP + 100;
constexpr UINT kTrayIconId = 100;
constexpr int kTextProgram = 67;
constexpr int kTextArea0 = 452;
constexpr int kTextTotal = 469;
constexpr int kTextNotSupported = 401;
// The automatic clean's items after "Memory areas": the threshold popup, the
// tray figure, the hotkey and the notification (keys skip the separator).
constexpr int kItemsAfterAreas = 4;

std::wstring W(const char16_t* s) { return s ? std::wstring(reinterpret_cast<const wchar_t*>(s)) : std::wstring(); }

const CLangArchive* Shipped() { return ShippedArchive(); }

std::wstring Text(int lang, int id) { return W(Shipped()->Entry(lang, id)); }

BOOL CALLBACK CollectToolbar(HWND child, LPARAM lp) {
    if (ClassNameOf(child) == L"ToolbarWindow32") reinterpret_cast<std::vector<HWND>*>(lp)->push_back(child);
    return TRUE;
}

// The rectangle of the bar button with this text.
bool FindButton(HWND main, const std::wstring& text, HWND& bar, RECT& rect) {
    std::vector<HWND> bars;
    EnumChildWindows(main, CollectToolbar, reinterpret_cast<LPARAM>(&bars));
    constexpr size_t kChars = 256;
    for (HWND b : bars) {
        RemoteBlock block(b, sizeof(TBBUTTON) + kChars * sizeof(wchar_t));
        if (!block.Valid()) continue;
        const int count = static_cast<int>(Send(b, TB_BUTTONCOUNT, 0, 0).value_or(0));
        for (int i = 0; i < count; ++i) {
            TBBUTTON button{};
            if (!Send(b, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(block.Address())).value_or(0))
                continue;
            block.Read(0, &button, sizeof(button));
            const LRESULT n = Send(b, TB_GETBUTTONTEXTW, static_cast<WPARAM>(button.idCommand),
                                   reinterpret_cast<LPARAM>(block.Address(sizeof(TBBUTTON))))
                                  .value_or(-1);
            if (n < 0 || block.ReadText(sizeof(TBBUTTON), std::min<size_t>(n, kChars - 1)) != text) continue;
            if (!Send(b, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(block.Address())).value_or(0))
                return false;
            block.Read(0, &rect, sizeof rect);
            bar = b;
            return true;
        }
    }
    return false;
}

void Key(HWND menu, WPARAM vk) {
    Post(menu, WM_KEYDOWN, vk, 1);
    Post(menu, WM_KEYUP, vk, 0xC0000001);
    Sleep(80);
}

std::vector<std::wstring> Lines(const std::wstring& text) {
    std::vector<std::wstring> out;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == L'\n') {
            std::wstring line = text.substr(start, i - start);
            if (!line.empty() && line.back() == L'\r') line.pop_back();
            out.push_back(line);
            start = i + 1;
        }
    }
    return out;
}

// What the program's administrator test asks, from this side.
bool MayWriteMachineKeys() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE", 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// Items below "Memory areas": the automatic clean's, then the logon task of
// an elevated program.
int ItemsAfterAreas() { return kItemsAfterAreas + (MayWriteMachineKeys() ? 1 : 0); }

bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

class CleanE2E : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_FALSE(ExePath().empty()) << "MNEMORA_EXE is not set";
        ASSERT_NE(Shipped(), nullptr);
        exe_ = CopyExe(L"Mnemora.exe");
        ASSERT_FALSE(exe_.empty());
        ini_ = IniBeside(exe_);
    }

    HWND Launch(const std::string& ini) {
        if (!WriteFileBytes(ini_, ini)) return nullptr;
        process_ = Process::Start(exe_, L"");
        if (!process_.Valid()) return nullptr;
        main_ = WaitForWindow(process_.Pid(), VisibleMainDialog(), kWindowMs);
        if (main_) Send(main_, WM_NULL, 0, 0);
        return main_;
    }

    HWND OpenProgramMenu(int lang) {
        HWND bar = nullptr;
        RECT r{};
        if (!FindButton(main_, Text(lang, kTextProgram), bar, r)) {
            ADD_FAILURE() << "no Program button";
            return nullptr;
        }
        SetForegroundWindow(main_);
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        Post(bar, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        Post(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        HWND menu = WaitForWindow(process_.Pid(), AllOf({ClassIs(L"#32768"), Visible()}), kChangeMs);
        if (!menu) ADD_FAILURE() << "no popup; windows:\n" << Describe(process_.Pid());
        return menu;
    }

    bool MenusClosed() {
        return WaitUntil([&] { return !FindWindowOf(process_.Pid(), AllOf({ClassIs(L"#32768"), Visible()})); },
                         kChangeMs);
    }

    std::wstring exe_, ini_;
    Process process_;
    HWND main_ = nullptr;
};

TEST_P(CleanE2E, TheCommandFromTheMenuWritesARowPerChosenArea) {
    const int lang = GetParam();
    const std::string tag = lang == CLangArchive::kGerman ? "german" : "english";
    ASSERT_NE(Launch("[Program]\r\nlng=" + std::to_string(lang) + "\r\n[Clean]\r\nAreas=ws,standby,registry\r\n"),
              nullptr);

    // "Memory areas" comes before the automatic clean's items at the end of
    // the Program menu, and those before "Start with Windows as
    // administrator" in an elevated program; a picture of it open.
    HWND menu = OpenProgramMenu(lang);
    ASSERT_NE(menu, nullptr);
    Key(menu, VK_END);
    for (int i = 0; i < ItemsAfterAreas(); ++i) Key(menu, VK_UP);
    Sleep(200);
    Screenshot(menu, Widen("clean_program_menu_" + tag));
    Key(menu, VK_RIGHT);
    ASSERT_TRUE(WaitUntil(
        [&] {
            int visible = 0;
            for (HWND h : TopLevelWindows(process_.Pid()))
                visible += ClassNameOf(h) == L"#32768" && IsWindowVisible(h);
            return visible >= 2;
        },
        kChangeMs))
        << "the areas popup did not open";
    Sleep(300);
    for (HWND h : TopLevelWindows(process_.Pid()))
        if (ClassNameOf(h) == L"#32768" && IsWindowVisible(h) && h != menu) Screenshot(h, Widen("clean_areas_" + tag));
    Key(menu, VK_ESCAPE);
    Key(menu, VK_ESCAPE);
    Key(menu, VK_ESCAPE);
    ASSERT_TRUE(MenusClosed());

    // "Clean memory now" sits just above it.
    menu = OpenProgramMenu(lang);
    ASSERT_NE(menu, nullptr);
    Key(menu, VK_END);
    for (int i = 0; i < ItemsAfterAreas() + 1; ++i) Key(menu, VK_UP);
    Key(menu, VK_RETURN);
    ASSERT_TRUE(MenusClosed());

    const std::wstring total = Text(lang, kTextTotal).substr(0, Text(lang, kTextTotal).find(L'%'));
    std::wstring log;
    ASSERT_TRUE(WaitUntil(
        [&] {
            log = ControlText(main_, kLog);
            return log.find(total) != std::wstring::npos;
        },
        kChangeMs))
        << Narrow(log);
    Screenshot(main_, Widen("clean_report_end_" + tag));
    Send(GetDlgItem(main_, kLog), WM_VSCROLL, SB_TOP, 0);
    Screenshot(main_, Widen("clean_report_" + tag));
    // The area rows: below "Cleaning memory...", the separator and the four
    // BEFORE lines with their blank line.
    Send(GetDlgItem(main_, kLog), EM_LINESCROLL, 0, 6);
    Screenshot(main_, Widen("clean_report_rows_" + tag));
    std::printf("%s\n", Narrow(log).c_str());

    // The rows between the two blank lines: exactly the chosen areas in order.
    std::vector<std::wstring> rows;
    bool inRows = false;
    for (const std::wstring& line : Lines(log)) {
        if (line.empty()) {
            if (inRows) break;
            inRows = true;
            continue;
        }
        if (inRows) rows.push_back(line);
    }
    const int chosen[] = {0, 3, 6};  // ws, standby, registry
    ASSERT_EQ(rows.size(), 3u) << Narrow(log);
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::wstring name = Text(lang, kTextArea0 + chosen[i]) + L": ";
        EXPECT_EQ(rows[i].rfind(name, 0), 0u) << Narrow(rows[i]);
    }
    EXPECT_EQ(rows[0].find(Text(lang, kTextNotSupported)), std::wstring::npos) << Narrow(rows[0]);
    if (UnderWine()) {
        for (size_t i : {1u, 2u})
            EXPECT_NE(rows[i].find(Text(lang, kTextNotSupported)), std::wstring::npos) << Narrow(rows[i]);
    }

    // The tray menu carries the command, too.
    ASSERT_TRUE(Post(main_, kTrayCallback, kTrayIconId, WM_RBUTTONDOWN));
    HWND tray = WaitForWindow(process_.Pid(), AllOf({ClassIs(L"#32768"), Visible()}), kChangeMs);
    ASSERT_NE(tray, nullptr);
    Screenshot(tray, Widen("clean_tray_" + tag));
    // Its "Memory areas" item, above the automatic clean's, opens the same
    // popup: both in one picture.
    Key(tray, VK_END);
    for (int i = 0; i < kItemsAfterAreas; ++i) Key(tray, VK_UP);
    Key(tray, VK_RIGHT);
    std::vector<HWND> open;
    const bool cascaded = WaitUntil(
        [&] {
            open.clear();
            for (HWND h : TopLevelWindows(process_.Pid()))
                if (ClassNameOf(h) == L"#32768" && IsWindowVisible(h)) open.push_back(h);
            return open.size() >= 2;
        },
        kChangeMs);
    EXPECT_TRUE(cascaded) << "the tray menu's areas popup did not open";
    Sleep(300);
    if (cascaded) Screenshot(open, Widen("clean_tray_areas_" + tag));
    Key(tray, VK_ESCAPE);
    Key(tray, VK_ESCAPE);
    ASSERT_TRUE(MenusClosed());

    ASSERT_TRUE(Post(main_, WM_SYSCOMMAND, kSysCmdExit, 0));
    EXPECT_TRUE(process_.WaitExit(kExitMs).has_value());
}

INSTANTIATE_TEST_SUITE_P(Languages, CleanE2E, ::testing::Values(int{CLangArchive::kEnglish}, int{CLangArchive::kGerman}),
                         [](const auto& info) { return info.param == CLangArchive::kGerman ? "German" : "English"; });

// An area chosen from the popup is kept in the INI's own section.
TEST_F(CleanE2E, ToggledAreasAreStoredUnderCleanAndPostedCleansRun) {
    ASSERT_NE(Launch("[Program]\r\nlng=1\r\n[Clean]\r\nAreas=broken!!\r\n"), nullptr);
    ASSERT_TRUE(Post(main_, WM_COMMAND, 46001 + 3, 0));  // standby on
    ASSERT_TRUE(Post(main_, WM_COMMAND, 46001 + 0, 0));  // working sets off
    auto areas = [&] {
        wchar_t buf[256] = L"";
        GetPrivateProfileStringW(L"Clean", L"Areas", L"", buf, 256, ini_.c_str());
        return std::wstring(buf);
    };
    EXPECT_TRUE(WaitUntil([&] { return areas() == L"filecache,standby,standby0,combined,registry"; }, kChangeMs))
        << Narrow(areas());
    // Posted by another part of the program (a hotkey, a trigger): lParam 1.
    ASSERT_TRUE(Post(main_, WM_COMMAND, 46000, 1));
    const std::wstring total = Text(CLangArchive::kEnglish, kTextTotal).substr(0, 6);
    std::wstring log;
    EXPECT_TRUE(WaitUntil(
        [&] {
            log = ControlText(main_, kLog);
            return log.find(total) != std::wstring::npos;
        },
        kChangeMs))
        << Narrow(log);
    EXPECT_EQ(log.find(Text(CLangArchive::kEnglish, kTextArea0)), std::wstring::npos) << "working sets were off";
    ASSERT_TRUE(Post(main_, WM_SYSCOMMAND, kSysCmdExit, 0));
    EXPECT_TRUE(process_.WaitExit(kExitMs).has_value());
}

}  // namespace
