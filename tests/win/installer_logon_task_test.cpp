// Installing as administrator with "Start with Windows": the logon task
// instead of the Run value (the Run value when the scheduler refuses), and
// uninstalling removes the task only while it starts the installed copy. The
// scheduler is a store of the test's own (Wine's refuses the logon task).
#include <gtest/gtest.h>

#include <map>

#include "installer/perform_install_win.h"
#include "installer/perform_uninstall_win.h"
#include "framework/wstr_win.h"
#include "installer_test_env.h"
#include "settings/logon_task_setting_win.h"

using namespace installer_test;
using settings_test::Narrow;

namespace {

// Keeps one definition per name in memory, so registering a name again overwrites the earlier
// task. The refuse flag affects Register alone: Read and Delete still work on entries a test has
// put straight into the map.
class RecordingTaskStore : public ITaskStore {
public:
    bool Register(const std::u16string& name, const LogonTaskDefinition& def) override {
        if (refuse) return false;
        tasks[name] = def;
        return true;
    }
    std::optional<LogonTaskDefinition> Read(const std::u16string& name) override {
        auto it = tasks.find(name);
        if (it == tasks.end()) return std::nullopt;
        return it->second;
    }
    // A map holds a name at most once, so erase returns 1 or 0, and deleting an absent task
    // reports false.
    bool Delete(const std::u16string& name) override { return tasks.erase(name) == 1; }
    std::map<std::u16string, LogonTaskDefinition> tasks;
    bool refuse = false;
};

// Declare it after the store it is given. Locals are destroyed in reverse order, so the pointer is
// reset before the store goes, even when a failed ASSERT leaves the test early.
struct StoreInUse {
    explicit StoreInUse(ITaskStore* s) { SetTaskStoreForTest(s); }
    ~StoreInUse() { SetTaskStoreForTest(nullptr); }
};

std::wstring AutomationText(const std::wstring& file) {
    wchar_t buf[64] = L"<none>";
    GetPrivateProfileStringW(L"Automation", L"LogonTask", L"<none>", buf, 64, file.c_str());
    return buf;
}

InstallRequest Request(const std::wstring& folder) {
    InstallRequest r;
    r.typedFolder = folder;
    r.autostart = true;
    return r;
}

}  // namespace

TEST(InstallerLogonTask, AdministratorInstallUsesTheTaskAndUninstallRemovesIt) {
    Fixture f;
    f.env.admin = true;
    RecordingTaskStore store;
    StoreInUse use(&store);
    const std::wstring folder = f.box.Root() + L"\\as admin\\Mnemora";
    const InstallOutcome out = PerformInstall(nullptr, Request(folder));
    // The install can fail without having asked anything, so the list is checked before back() is
    // called on it.
    ASSERT_TRUE(out.ok) << (f.env.asked.empty() ? "" : Narrow(f.env.asked.back()));
    const std::wstring exe = folder + L"\\Mnemora.exe";
    ASSERT_EQ(store.tasks.size(), 1u);
    const LogonTaskDefinition& task = store.tasks.begin()->second;
    // The task keeps the quoted program and its arguments in separate fields, whereas the Run
    // value joins them in one string.
    EXPECT_EQ(Ws(task.path), L"\"" + exe + L"\"");
    EXPECT_EQ(Ws(task.arguments), L"-bg");
    EXPECT_TRUE(task.highestRunLevel && task.logonTrigger && task.interactiveToken);
    EXPECT_TRUE(RegText(HKEY_CURRENT_USER, kRunKey, L"Mnemora").empty()) << "the task replaces the Run value";
    EXPECT_EQ(AutomationText(f.env.appData + L"\\Mnemora\\Mnemora.ini"), L"1");

    ASSERT_TRUE(PerformUninstall(nullptr, folder)) << (f.env.asked.empty() ? "" : Narrow(f.env.asked[0]));
    EXPECT_TRUE(store.tasks.empty());
}

TEST(InstallerLogonTask, RefusedTaskFallsBackToTheRunValueAndAnotherCopysTaskStays) {
    Fixture f;
    f.env.admin = true;
    RecordingTaskStore store;
    store.refuse = true;
    StoreInUse use(&store);
    const std::wstring folder = f.box.Root() + L"\\refused\\Mnemora";
    ASSERT_TRUE(PerformInstall(nullptr, Request(folder)).ok);
    const std::wstring exe = folder + L"\\Mnemora.exe";
    // With Register refusing, the same command ends up as one string, and the settings file gets
    // no LogonTask key at all.
    EXPECT_EQ(RegText(HKEY_CURRENT_USER, kRunKey, L"Mnemora"), L"\"" + exe + L"\" -bg");
    EXPECT_EQ(AutomationText(f.env.appData + L"\\Mnemora\\Mnemora.ini"), L"<none>");

    // A task of another copy under this user's name survives the uninstall.
    const std::u16string name = LogonTaskName(u"Mnemora", CurrentUserId());
    // Written into the map directly, because the store still refuses Register. The name is built
    // the same way for this user and only the path differs, so the task survives only if the
    // uninstall looks beyond the name.
    store.tasks[name] = MakeLogonTask(u"D:\\Other\\Mnemora.exe", CurrentUserId());
    ASSERT_TRUE(PerformUninstall(nullptr, folder));
    EXPECT_EQ(store.tasks.count(name), 1u);
}
