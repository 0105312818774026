// The logon task: against the system's Task Scheduler where it answers
// (register, read back, delete), and the on/off rules through a store of the
// test's own, where the rule "only this copy's task" is what matters.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <initguid.h>
#include <taskschd.h>

#include <map>
#include <string>

#include "framework/wstr_win.h"
#include "hwinfo/com_ref_win.h"
#include "settings/ini_settings_win.h"
#include "settings/logon_task_setting_win.h"
#include "settings/logon_task_win.h"

namespace {

std::string N(const std::u16string& s) {
    std::string o;
    for (char16_t c : s) o += c < 0x80 ? static_cast<char>(c) : '?';
    return o;
}

class FakeTaskStore : public ITaskStore {
public:
    bool Register(const std::u16string& name, const LogonTaskDefinition& def) override {
        tasks[name] = def;
        return true;
    }
    std::optional<LogonTaskDefinition> Read(const std::u16string& name) override {
        auto it = tasks.find(name);
        if (it == tasks.end()) return std::nullopt;
        return it->second;
    }
    bool Delete(const std::u16string& name) override {
        ++deletes;
        return tasks.erase(name) == 1;
    }
    std::map<std::u16string, LogonTaskDefinition> tasks;
    int deletes = 0;
};

// Deletes the test's task whatever the outcome.
struct TaskCleanup {
    CSystemTaskStore& store;
    std::u16string name;
    ~TaskCleanup() { store.Delete(name); }
};

}  // namespace

TEST(LogonTask, OnAndOffTouchOnlyThisCopysTask) {
    FakeTaskStore store;
    const std::u16string user = u"PC\\ann", exe = u"C:\\Tools\\Mnemora\\Mnemora.exe";
    const std::u16string name = LogonTaskName(u"Mnemora", user);
    EXPECT_FALSE(LogonTaskOn(store, exe, user));
    ASSERT_TRUE(LogonTaskEnable(store, exe, user));
    ASSERT_EQ(store.tasks.count(name), 1u);
    EXPECT_EQ(store.tasks[name], MakeLogonTask(exe, user));
    EXPECT_TRUE(LogonTaskOn(store, u"c:\\tools\\mnemora\\MNEMORA.EXE", user));

    // Another copy's task under the same name is neither "on" for us nor deleted.
    const std::u16string other = u"D:\\Portable\\Mnemora.exe";
    EXPECT_FALSE(LogonTaskOn(store, other, user));
    EXPECT_TRUE(LogonTaskDisable(store, other, user));
    EXPECT_EQ(store.deletes, 0);
    EXPECT_EQ(store.tasks.count(name), 1u);

    EXPECT_TRUE(LogonTaskDisable(store, exe, user));
    EXPECT_EQ(store.deletes, 1);
    EXPECT_TRUE(store.tasks.empty());
    // Nothing there: nothing to delete, and off is off.
    EXPECT_TRUE(LogonTaskDisable(store, exe, user));
    EXPECT_EQ(store.deletes, 1);
    EXPECT_FALSE(LogonTaskEnable(store, exe, u""));
    // Another copy's task is not replaced.
    store.tasks[name] = MakeLogonTask(u"D:\\Portable\\Mnemora.exe", user);
    EXPECT_FALSE(LogonTaskEnable(store, exe, user));
    EXPECT_TRUE(TaskStartsExe(store.tasks[name].path, u"D:\\Portable\\Mnemora.exe"));
}

// What Wine's Task Scheduler keeps of the definition. Each field that did not
// come back is printed, so the run's output says what Wine could show.
TEST(LogonTask, SystemSchedulerRegistersReadsBackAndDeletes) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    CSystemTaskStore store;
    const std::u16string user = CurrentUserId();
    ASSERT_FALSE(user.empty());
    // A name of this run's own, so no task of a real copy is touched.
    const std::u16string name = u"Mnemora test " + Us(std::to_wstring(GetCurrentProcessId()));
    TaskCleanup cleanup{store, name};
    const std::u16string exe = u"C:\\Program Files\\Mnemora test\\Mnemora.exe";
    const LogonTaskDefinition want = MakeLogonTask(exe, user);
    ASSERT_FALSE(store.Read(name).has_value());
    if (!store.Register(name, want)) {
        CoUninitialize();
        const char* step = CSystemTaskStore::FailedStep();
        std::printf("  the Task Scheduler refused the logon task at %s\n", step ? step : "?");
        GTEST_SKIP() << "the Task Scheduler refused the registration at " << (step ? step : "?");
    }
    const auto got = store.Read(name);
    ASSERT_TRUE(got.has_value()) << "registered, but not readable";
    EXPECT_EQ(N(got->path), N(want.path)) << "the quoted path";
    EXPECT_TRUE(TaskStartsExe(got->path, exe));
    EXPECT_EQ(N(got->arguments), "-bg");
    struct Field {
        const char* what;
        bool same;
    };
    const Field fields[] = {
        {"user", got->userId == want.userId},
        {"working folder", got->workingFolder == want.workingFolder},
        {"logon trigger", got->logonTrigger},
        {"highest run level", got->highestRunLevel},
        {"interactive token", got->interactiveToken},
        {"runs on batteries", got->runsOnBatteries},
        {"no time limit", got->noTimeLimit},
    };
    for (const Field& f : fields) std::printf("  task field %-18s %s\n", f.what, f.same ? "read back" : "NOT read back");
    EXPECT_TRUE(store.Delete(name));
    EXPECT_FALSE(store.Read(name).has_value());
    CoUninitialize();
}

// Wine refuses the principal of the logon task (see above), so this task is
// registered with only the parts Wine keeps: the action and the battery and
// time-limit settings. The store's reading and deleting run against it.
TEST(LogonTask, SystemSchedulerReadAndDeleteOfATaskWithoutPrincipal) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    {
        CSystemTaskStore store;
        const std::u16string name = u"Mnemora test plain " + Us(std::to_wstring(GetCurrentProcessId()));
        TaskCleanup cleanup{store, name};
        VARIANT none;
        VariantInit(&none);
        CComRef<ITaskService> service;
        CComRef<ITaskFolder> folder;
        CComRef<ITaskDefinition> def;
        CComRef<IActionCollection> actions;
        CComRef<IAction> action;
        CComRef<IExecAction> exec;
        CComRef<ITaskSettings> settings;
        CComRef<IRegisteredTask> registered;
        CBstr root(L"\\"), path(L"\"C:\\Program Files\\Mnemora test\\Mnemora.exe\""), args(L"-bg"), limit(L"PT0S");
        const std::wstring n = Ws(name);
        CBstr nameB(n.c_str());
        HRESULT hr = CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskService,
                                      reinterpret_cast<void**>(service.Put()));
        ASSERT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
        ASSERT_TRUE(SUCCEEDED(service->Connect(none, none, none, none)));
        ASSERT_TRUE(SUCCEEDED(service->GetFolder(root.Get(), folder.Put())));
        ASSERT_TRUE(SUCCEEDED(service->NewTask(0, def.Put())));
        ASSERT_TRUE(SUCCEEDED(def->get_Actions(actions.Put())));
        ASSERT_TRUE(SUCCEEDED(actions->Create(TASK_ACTION_EXEC, action.Put())));
        ASSERT_TRUE(SUCCEEDED(action->QueryInterface(IID_IExecAction, reinterpret_cast<void**>(exec.Put()))));
        ASSERT_TRUE(SUCCEEDED(exec->put_Path(path.Get())));
        ASSERT_TRUE(SUCCEEDED(exec->put_Arguments(args.Get())));
        ASSERT_TRUE(SUCCEEDED(def->get_Settings(settings.Put())));
        const HRESULT batteries = settings->put_DisallowStartIfOnBatteries(VARIANT_FALSE);
        const HRESULT stop = settings->put_StopIfGoingOnBatteries(VARIANT_FALSE);
        const HRESULT time = settings->put_ExecutionTimeLimit(limit.Get());
        std::printf("  settings: batteries %08lx, stop on batteries %08lx, time limit %08lx\n",
                    static_cast<unsigned long>(batteries), static_cast<unsigned long>(stop),
                    static_cast<unsigned long>(time));
        hr = folder->RegisterTaskDefinition(nameB.Get(), def.Get(), TASK_CREATE_OR_UPDATE, none, none,
                                            TASK_LOGON_NONE, none, registered.Put());
        if (FAILED(hr)) {
            CoUninitialize();
            GTEST_SKIP() << "RegisterTaskDefinition refused even this task: " << std::hex << hr;
        }
        // What the scheduler keeps, for the record: Wine writes the settings
        // but no <Actions> (nor triggers or principal) into the stored XML.
        BSTR xmlB = nullptr;
        std::string xml;
        if (SUCCEEDED(registered->get_Xml(&xmlB)) && xmlB) xml = N(Us(xmlB));
        SysFreeString(xmlB);
        std::printf("  stored XML:\n%s\n", xml.c_str());
        const auto got = store.Read(name);
        ASSERT_TRUE(got.has_value());
        if (SUCCEEDED(batteries) && SUCCEEDED(stop)) EXPECT_TRUE(got->runsOnBatteries);
        if (SUCCEEDED(time)) EXPECT_TRUE(got->noTimeLimit);
        if (xml.find("<Exec>") != std::string::npos) {
            EXPECT_TRUE(TaskStartsExe(got->path, u"C:\\Program Files\\Mnemora test\\Mnemora.exe")) << N(got->path);
            EXPECT_EQ(N(got->arguments), "-bg");
        } else {
            // No action kept: the task names no exe, so no copy would take it for its own.
            std::printf("  the scheduler kept no action\n");
            EXPECT_FALSE(TaskStartsExe(got->path, u"C:\\Program Files\\Mnemora test\\Mnemora.exe"));
        }
        EXPECT_FALSE(TaskStartsExe(got->path, u"C:\\Other\\Mnemora.exe"));
        EXPECT_TRUE(store.Delete(name));
        EXPECT_FALSE(store.Read(name).has_value());
    }
    CoUninitialize();
}

// The INI keeps what the scheduler holds after each toggle, in its own
// section; a task of another copy is kept and the choice goes off.
TEST(LogonTask, ToggleKeepsTheSchedulersStateInTheAutomationSection) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring ini = std::wstring(temp) + L"mnemora-logon-task-" + std::to_wstring(GetCurrentProcessId()) + L".ini";
    HANDLE h = CreateFileW(ini.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    WriteFile(h, "\xFF\xFE", 2, &n, nullptr);
    CloseHandle(h);
    const std::wstring before = CIniSettings::Path();
    CIniSettings::SetPath(ini);
    FakeTaskStore store;
    const std::u16string exe = u"C:\\A\\Mnemora.exe", user = u"PC\\ann";
    EXPECT_FALSE(LogonTaskChosen());
    EXPECT_TRUE(ToggleLogonTask(store, exe, user));
    EXPECT_TRUE(LogonTaskChosen());
    EXPECT_EQ(GetPrivateProfileIntW(L"Automation", L"LogonTask", -1, ini.c_str()), 1);
    EXPECT_FALSE(ToggleLogonTask(store, exe, user));
    EXPECT_FALSE(LogonTaskChosen());
    EXPECT_TRUE(store.tasks.empty());
    // Another copy's task under this user's name: on is refused and that task stays.
    const LogonTaskDefinition other = MakeLogonTask(u"D:\\B\\Mnemora.exe", user);
    store.tasks[LogonTaskName(u"Mnemora", user)] = other;
    EXPECT_FALSE(ToggleLogonTask(store, exe, user));
    EXPECT_FALSE(LogonTaskChosen());
    EXPECT_EQ(store.tasks.begin()->second, other);
    CIniSettings::SetPath(before);
    DeleteFileW(ini.c_str());
}
