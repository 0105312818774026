// The menu the main window builds, read back item by item from the real
// menu handles: the framework's popups with the System popup between
// "Program" and "Info", the administrator item, and the uninstall item as
// the registration in the registry decides it.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "engine_win_test_util.h"
#include "mainwnd/main_dlg_win.h"
#include "settings/admin_test_win.h"

using namespace engine_test;

namespace {

struct Item {
    std::string text;  // "-" for a separator
    UINT id = 0;       // 0 for popups and separators
    std::vector<Item> children;
};

std::vector<Item> ReadMenu(HMENU menu) {
    std::vector<Item> out;
    const int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        wchar_t text[256] = {};
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = 255;
        GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
        Item item;
        if (info.fType & MFT_SEPARATOR) {
            item.text = "-";
        } else {
            item.text = A(std::u16string_view(reinterpret_cast<const char16_t*>(text)));
            if (info.hSubMenu)
                item.children = ReadMenu(info.hSubMenu);
            else
                item.id = info.wID;
        }
        out.push_back(item);
    }
    return out;
}

std::string Show(const std::vector<Item>& items, int depth = 0) {
    std::string out;
    for (const Item& i : items) {
        out += std::string(depth * 2, ' ') + i.text + (i.id ? " [" + std::to_string(i.id) + "]" : "") + "\n";
        out += Show(i.children, depth + 1);
    }
    return out;
}

const Item* Popup(const std::vector<Item>& items, const std::string& text) {
    for (const Item& i : items)
        if (i.text == text && !i.children.empty()) return &i;
    return nullptr;
}

std::vector<UINT> Ids(const Item& popup) {
    std::vector<UINT> out;
    for (const Item& i : popup.children) out.push_back(i.text == "-" ? 0 : i.id);
    return out;
}

// The uninstall registration of this user, put back as it was afterwards
// (an installed copy's values are saved first and written back).
class UninstallRegistration {
public:
    UninstallRegistration() {
        HKEY old = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_QUERY_VALUE, &old) == ERROR_SUCCESS) {
            existed_ = true;
            for (DWORD i = 0;; ++i) {
                wchar_t name[256];
                DWORD nameLen = 256, type = 0, size = 0;
                if (RegEnumValueW(old, i, name, &nameLen, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
                Saved v{name, type, std::vector<BYTE>(size)};
                nameLen = 256;
                if (RegEnumValueW(old, i, name, &nameLen, nullptr, &type, v.bytes.data(), &size) == ERROR_SUCCESS)
                    saved_.push_back(std::move(v));
            }
            RegCloseKey(old);
        }
        RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
        RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
    }
    ~UninstallRegistration() {
        if (key_) RegCloseKey(key_);
        RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
        if (!existed_) return;
        HKEY back = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &back, nullptr) !=
            ERROR_SUCCESS)
            return;
        for (const Saved& v : saved_)
            RegSetValueExW(back, v.name.c_str(), 0, v.type, v.bytes.data(), static_cast<DWORD>(v.bytes.size()));
        RegCloseKey(back);
    }
    void Set(const std::wstring& command) {
        RegSetValueExW(key_, L"UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                       static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    }

private:
    struct Saved {
        std::wstring name;
        DWORD type;
        std::vector<BYTE> bytes;
    };
    static constexpr const wchar_t* kKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Mnemora";
    HKEY key_ = nullptr;
    bool existed_ = false;
    std::vector<Saved> saved_;
};

std::wstring OwnExePath() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

class MainMenu : public ::testing::Test {
protected:
    // As an administrator, unless a test says otherwise.
    void SetUp() override {
        UseEnglishTexts();
        savedAdmin_ = App().IsAdminCache;
        App().IsAdminCache = 1;
    }
    void TearDown() override { App().IsAdminCache = savedAdmin_; }

    std::vector<Item> Build() {
        CMainDlg dlg;
        HMENU menu = dlg.BuildMenu();
        EXPECT_NE(menu, nullptr);
        std::vector<Item> items = ReadMenu(menu);
        DestroyMenu(menu);
        return items;
    }
    int savedAdmin_ = -1;
};

TEST_F(MainMenu, TopLevelPopupsWithSystemSecond) {
    const std::vector<Item> menu = Build();
    ASSERT_GE(menu.size(), 4u) << Show(menu);
    EXPECT_EQ(menu[0].text, "Program");
    EXPECT_EQ(menu[1].text, "System");
    EXPECT_EQ(menu[2].text, "Info");
    for (const Item& top : menu) EXPECT_FALSE(top.children.empty()) << top.text << " is not a popup";

    const std::vector<UINT> system = {44965, 44951, 44966, 44967, 0, 44954, 44955, 44956, 44957, 44958, 0, 44933, 44934, 0};
    EXPECT_EQ(Ids(menu[1]), system) << Show(menu);
    EXPECT_EQ(menu[1].children[0].text, "MS Memory Diagnostics Tool for RAM");
    EXPECT_EQ(menu[1].children[12].text, "Word-Pad");

    const std::vector<UINT> info = {32915, 0, 33206, 32821, 32913, 0, 32914};
    EXPECT_EQ(Ids(menu[2]), info) << Show(menu);
    EXPECT_EQ(menu[2].children[2].text, "FAQ\t(# ?)");
}

TEST_F(MainMenu, ProgramPopupWithoutRegistrationOffersUninstall) {
    UninstallRegistration registration;  // key present, no value: not registered
    const std::vector<Item> menu = Build();
    const Item* program = Popup(menu, "Program");
    ASSERT_NE(program, nullptr) << Show(menu);
    // Paths popup, separator, the two mail items (never the hotkey item),
    // separator, update, uninstall, separator, exit; then a separator, the
    // elevated restart only for a process without administrator rights and
    // the memory test; then the clean's separator, command and areas popup;
    // then the automatic clean's separator, threshold popup and three checks;
    // and the logon task for a process with administrator rights.
    std::vector<UINT> expected = {0 /*Paths*/, 0, 32817, 32818, 0, 44992, 44993, 0, 32916, 0};
    if (!IsAdminHklm()) expected.push_back(33202);
    expected.insert(expected.end(), {46200, 0, 46000, 0 /*Memory areas*/});
    expected.insert(expected.end(), {0, 0 /*threshold*/, 46110, 46111, 46112});
    const size_t logon = IsAdminHklm() ? 2 : 0;
    if (IsAdminHklm()) expected.insert(expected.end(), {0, 46300});
    EXPECT_EQ(Ids(*program), expected) << Show(menu);
    const Item& areas = program->children[program->children.size() - 6 - logon];
    EXPECT_EQ(areas.text, "Memory areas");
    EXPECT_EQ(areas.children.size(), static_cast<size_t>(kAreaCount) + 2);
    const Item& thresholds = program->children[program->children.size() - 4 - logon];
    EXPECT_EQ(thresholds.text, "Clean when memory load reaches");
    EXPECT_EQ(Ids(thresholds), (std::vector<UINT>{46100, 46101, 46102, 46103, 46104, 46105, 46106})) << Show(menu);
    EXPECT_EQ(program->children[program->children.size() - 1 - logon].text, "Notify after an automatic clean");
    EXPECT_EQ(program->children[0].text, "Paths");
    EXPECT_EQ(program->children[2].text, "Recommend Mnemora ");
    EXPECT_EQ(program->children[3].text, "Send Mnemora via e-mail");
    EXPECT_EQ(program->children[8].text, "E&xit");
    const std::vector<UINT> paths = {33205, 33208, 33209};
    EXPECT_EQ(Ids(program->children[0]), paths) << Show(menu);
    EXPECT_EQ(program->children[0].children[1].text, "Mnemora.ini/..");
}

TEST_F(MainMenu, RunInAdminModeIsOfferedExactlyWithoutAdministratorRightsAndTheLogonTaskWithThem) {
    UninstallRegistration registration;
    for (int admin : {1, 0}) {
        App().IsAdminCache = admin;
        const std::vector<Item> menu = Build();
        const Item* program = Popup(menu, "Program");
        ASSERT_NE(program, nullptr) << Show(menu);
        // The logon task (with administrator rights) closes the popup, the
        // clean's three items and the automatic clean's five come before it,
        // the memory test before those; what precedes them is the program's original menu.
        std::vector<UINT> ids = Ids(*program);
        ASSERT_GE(ids.size(), 10u) << Show(menu);
        if (admin) {
            EXPECT_EQ(std::vector<UINT>(ids.end() - 2, ids.end()), (std::vector<UINT>{0, 46300})) << Show(menu);
            EXPECT_EQ(program->children.back().text, "Start with Windows as administrator");
            ids.resize(ids.size() - 2);
        }
        EXPECT_EQ(std::vector<UINT>(ids.end() - 8, ids.end()), (std::vector<UINT>{0, 46000, 0, 0, 0, 46110, 46111, 46112}))
            << Show(menu);
        ids.resize(ids.size() - 8);
        // The memory test closes the program's own tail.
        ASSERT_EQ(ids.back(), 46200u) << Show(menu);
        EXPECT_EQ(program->children[ids.size() - 1].text, "Test memory...");
        ids.pop_back();
        const std::vector<UINT> tail(ids.end() - 2, ids.end());
        if (admin) {
            EXPECT_EQ(tail, (std::vector<UINT>{32916, 0})) << Show(menu);
        } else {
            EXPECT_EQ(tail, (std::vector<UINT>{0, 33202})) << Show(menu);
            EXPECT_EQ(program->children[ids.size() - 1].text, "Run in admin mode");
        }
    }
}

TEST_F(MainMenu, RegisteredUninstallMovesIntoThePathsPopup) {
    UninstallRegistration registration;
    // The registration names this executable, in other letter case, with the switch.
    std::wstring command = OwnExePath();
    CharUpperW(command.data());
    registration.Set(command + L" -?uninstall");

    const std::vector<Item> menu = Build();
    const Item* program = Popup(menu, "Program");
    ASSERT_NE(program, nullptr) << Show(menu);
    const Item& paths = program->children[0];
    const std::vector<UINT> expected = {33204, 0, 33205, 33208, 33209};
    EXPECT_EQ(Ids(paths), expected) << Show(menu);
    EXPECT_EQ(paths.children[0].text, "Uninstall (Mnemora)");
    for (const Item& i : program->children) EXPECT_NE(i.id, 44993u) << "uninstall offered twice";

    // The second build of one window (start-up builds twice) finds the kept
    // command first and offers the plain uninstall command.
    {
        CMainDlg dlg;
        DestroyMenu(dlg.BuildMenu());
        HMENU again = dlg.BuildMenu();
        const std::vector<Item> second = ReadMenu(again);
        DestroyMenu(again);
        const Item* p = Popup(second, "Program");
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->children[0].children[0].id, 33203u) << Show(second);
    }

    // Another program's registration does not count.
    registration.Set(L"C:\\elsewhere\\Mnemora.exe -?uninstall");
    const std::vector<Item> other = Build();
    const Item* program2 = Popup(other, "Program");
    ASSERT_NE(program2, nullptr);
    EXPECT_EQ(Ids(program2->children[0]), (std::vector<UINT>{33205, 33208, 33209})) << Show(other);
}

}  // namespace
