/*
 * Reads and writes the logon task through the Task Scheduler's COM interfaces, and decides when
 * this copy may touch it. LogonTaskOn, LogonTaskEnable and LogonTaskDisable derive the task's name
 * from the user, read the stored definition through ITaskStore and compare its exe before they
 * change anything. CSystemTaskStore connects anew for each operation: Register fills a fresh
 * definition and hands it over, Read copies a stored one back field by field. Steps that fail on
 * the way to a registration leave their name in g_failedStep.
 */
#include "settings/logon_task_win.h"

#include <windows.h>
#include <initguid.h>
#include <taskschd.h>

#include <vector>

#include "app/app_state.h"
#include "framework/wstr_win.h"
#include "hwinfo/com_ref_win.h"

// The SDK's logon trigger, which MinGW's header lacks.
// {72DADE38-FAE4-4b3e-BAF4-5D009AF02B1C}
static const IID kIidLogonTrigger = {0x72dade38, 0xfae4, 0x4b3e, {0xba, 0xf4, 0x5d, 0x00, 0x9a, 0xf0, 0x2b, 0x1c}};
// Calls go through vtable slots, so these four methods must keep this order and directly follow
// ITrigger's own. Moving or inserting one would make put_UserId call a different function of the
// real object.
struct ILogonTriggerLike : public ITrigger {
    virtual HRESULT STDMETHODCALLTYPE get_Delay(BSTR* delay) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Delay(BSTR delay) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_UserId(BSTR* user) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_UserId(BSTR user) = 0;
};

namespace {

// Points at a string literal, so it needs no freeing and stays valid. Register clears it before
// its first step; RootFolder sets it for Read and Delete as well.
const char* g_failedStep = nullptr;

// Returns false so that a caller can record the step and leave in one statement, or append it to a
// condition with ||.
bool Fail(const char* step) {
    g_failedStep = step;
    return false;
}

std::wstring W16(const std::u16string& s) { return Ws(s); }

// The length comes from the BSTR's own prefix, not from a search for a terminator; a null BSTR is
// a valid empty string.
std::u16string FromBstr(BSTR b) { return b ? Us(std::wstring_view(b, SysStringLen(b))) : std::u16string(); }

// A BSTR out-parameter, freed at the end.
class CBstrOut {
public:
    ~CBstrOut() { SysFreeString(b_); }
    // Frees the previous string first, so the object can be reused for another call without
    // leaking.
    BSTR* Put() {
        SysFreeString(b_);
        b_ = nullptr;
        return &b_;
    }
    std::u16string Text() const { return FromBstr(b_); }

private:
    BSTR b_ = nullptr;
};

// The variant only borrows the string: it must not be passed to VariantClear, which would free it
// a second time, and the caller's CBstr has to outlive the call that uses it.
VARIANT StringVariant(BSTR b) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = b;  // owned by the caller's CBstr
    return v;
}

VARIANT Empty() {
    VARIANT v;
    VariantInit(&v);
    return v;
}

// Connect with four empty variants means the local computer and the calling user. The service must
// be connected before GetFolder works. Both references go back to the caller, since Register also
// needs the service to create a definition. Fail returns false, so the last line yields true only
// when a folder was obtained.
bool RootFolder(CComRef<ITaskFolder>& folder, CComRef<ITaskService>& service) {
    if (FAILED(CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskService,
                                reinterpret_cast<void**>(service.Put()))))
        return Fail("CoCreateInstance");
    if (FAILED(service->Connect(Empty(), Empty(), Empty(), Empty()))) return Fail("Connect");
    CBstr root(L"\\");
    return (SUCCEEDED(service->GetFolder(root.Get(), folder.Put())) && folder) || Fail("GetFolder");
}

// Stops at the first setting the task cannot do without and names it through Fail. Author, the
// multiple-instances policy and the working folder are optional, so their results are ignored. The
// bool fields of d are not consulted: highest rights, interactive token, batteries and time limit
// are written as fixed values here.
bool FillDefinition(ITaskDefinition* def, const LogonTaskDefinition& d) {
    const std::wstring user = W16(d.userId);
    CBstr userB(user.c_str());
    {
        CComRef<IRegistrationInfo> info;
        if (SUCCEEDED(def->get_RegistrationInfo(info.Put())) && info) {
            CBstr author(L"Mnemora");
            info->put_Author(author.Get());
        }
    }
    {
        CComRef<IPrincipal> principal;
        if (FAILED(def->get_Principal(principal.Put())) || !principal) return Fail("get_Principal");
        if (FAILED(principal->put_UserId(userB.Get()))) return Fail("put_UserId");
        if (FAILED(principal->put_LogonType(TASK_LOGON_INTERACTIVE_TOKEN))) return Fail("put_LogonType");
        if (FAILED(principal->put_RunLevel(TASK_RUNLEVEL_HIGHEST))) return Fail("put_RunLevel");
    }
    {
        CComRef<ITaskSettings> settings;
        if (FAILED(def->get_Settings(settings.Put())) || !settings) return Fail("get_Settings");
        // A duration of zero, which the scheduler takes as no limit; left unset, its default would
        // end a long-running program after three days.
        CBstr noLimit(L"PT0S");
        if (FAILED(settings->put_DisallowStartIfOnBatteries(VARIANT_FALSE))) return Fail("put_DisallowStartIfOnBatteries");
        if (FAILED(settings->put_StopIfGoingOnBatteries(VARIANT_FALSE))) return Fail("put_StopIfGoingOnBatteries");
        if (FAILED(settings->put_ExecutionTimeLimit(noLimit.Get()))) return Fail("put_ExecutionTimeLimit");
        // A second start while the task's instance is still running is dropped instead of queued
        // or run alongside.
        settings->put_MultipleInstances(TASK_INSTANCES_IGNORE_NEW);
    }
    {
        CComRef<ITriggerCollection> triggers;
        CComRef<ITrigger> trigger;
        CComRef<ILogonTriggerLike> logon;
        if (FAILED(def->get_Triggers(triggers.Put())) || !triggers) return Fail("get_Triggers");
        if (FAILED(triggers->Create(TASK_TRIGGER_LOGON, trigger.Put())) || !trigger) return Fail("Create TASK_TRIGGER_LOGON");
        // Create returns the general trigger interface, which has no user property. Without a user
        // the trigger would fire at anyone's logon.
        if (FAILED(trigger->QueryInterface(kIidLogonTrigger, reinterpret_cast<void**>(logon.Put())))) return Fail("QueryInterface ILogonTrigger");
        if (FAILED(logon->put_UserId(userB.Get()))) return Fail("trigger put_UserId");
    }
    {
        CComRef<IActionCollection> actions;
        CComRef<IAction> action;
        CComRef<IExecAction> exec;
        if (FAILED(def->get_Actions(actions.Put())) || !actions) return Fail("get_Actions");
        if (FAILED(actions->Create(TASK_ACTION_EXEC, action.Put())) || !action) return Fail("Create TASK_ACTION_EXEC");
        if (FAILED(action->QueryInterface(IID_IExecAction, reinterpret_cast<void**>(exec.Put())))) return Fail("QueryInterface IID_IExecAction");
        const std::wstring path = W16(d.path), args = W16(d.arguments), dir = W16(d.workingFolder);
        CBstr pathB(path.c_str()), argsB(args.c_str()), dirB(dir.c_str());
        if (FAILED(exec->put_Path(pathB.Get())) || FAILED(exec->put_Arguments(argsB.Get()))) return Fail("put_Path or put_Arguments");
        // The folder is empty when the exe path held no backslash; the property then stays unset.
        if (!dir.empty()) exec->put_WorkingDirectory(dirB.Get());
    }
    return true;
}

// A getter that fails leaves its field at the default, so the caller sees false or an empty text
// rather than an error. The other Read helpers follow the same rule.
void ReadPrincipal(ITaskDefinition* def, LogonTaskDefinition& d) {
    CComRef<IPrincipal> principal;
    if (FAILED(def->get_Principal(principal.Put())) || !principal) return;
    CBstrOut user;
    if (SUCCEEDED(principal->get_UserId(user.Put()))) d.userId = user.Text();
    TASK_LOGON_TYPE logon = TASK_LOGON_NONE;
    if (SUCCEEDED(principal->get_LogonType(&logon))) d.interactiveToken = logon == TASK_LOGON_INTERACTIVE_TOKEN;
    TASK_RUNLEVEL_TYPE level = TASK_RUNLEVEL_LUA;
    if (SUCCEEDED(principal->get_RunLevel(&level))) d.highestRunLevel = level == TASK_RUNLEVEL_HIGHEST;
}

void ReadSettings(ITaskDefinition* def, LogonTaskDefinition& d) {
    CComRef<ITaskSettings> settings;
    if (FAILED(def->get_Settings(settings.Put())) || !settings) return;
    // Both start at the restrictive value, and both reads must succeed, before the task counts as
    // running on batteries.
    VARIANT_BOOL disallow = VARIANT_TRUE, stop = VARIANT_TRUE;
    const bool okA = SUCCEEDED(settings->get_DisallowStartIfOnBatteries(&disallow));
    const bool okB = SUCCEEDED(settings->get_StopIfGoingOnBatteries(&stop));
    d.runsOnBatteries = okA && okB && disallow == VARIANT_FALSE && stop == VARIANT_FALSE;
    CBstrOut limit;
    if (SUCCEEDED(settings->get_ExecutionTimeLimit(limit.Put()))) d.noTimeLimit = limit.Text() == u"PT0S";
}

// A task with no trigger or with several leaves logonTrigger false, even if one of them is a logon
// trigger. The scheduler's collections count from 1, hence get_Item(1).
void ReadTriggers(ITaskDefinition* def, LogonTaskDefinition& d) {
    CComRef<ITriggerCollection> triggers;
    LONG count = 0;
    if (FAILED(def->get_Triggers(triggers.Put())) || !triggers || FAILED(triggers->get_Count(&count)) || count != 1)
        return;
    CComRef<ITrigger> trigger;
    TASK_TRIGGER_TYPE2 type = TASK_TRIGGER_EVENT;
    if (FAILED(triggers->get_Item(1, trigger.Put())) || !trigger || FAILED(trigger->get_Type(&type))) return;
    d.logonTrigger = type == TASK_TRIGGER_LOGON;
}

// Only the first action is looked at; further ones are ignored. If it does not start a program,
// path stays empty and TaskStartsExe later rejects the task.
void ReadAction(ITaskDefinition* def, LogonTaskDefinition& d) {
    CComRef<IActionCollection> actions;
    LONG count = 0;
    if (FAILED(def->get_Actions(actions.Put())) || !actions || FAILED(actions->get_Count(&count)) || count < 1) return;
    CComRef<IAction> action;
    CComRef<IExecAction> exec;
    if (FAILED(actions->get_Item(1, action.Put())) || !action) return;
    if (FAILED(action->QueryInterface(IID_IExecAction, reinterpret_cast<void**>(exec.Put())))) return;
    CBstrOut path, args, dir;
    if (SUCCEEDED(exec->get_Path(path.Put()))) d.path = path.Text();
    if (SUCCEEDED(exec->get_Arguments(args.Put()))) d.arguments = args.Text();
    if (SUCCEEDED(exec->get_WorkingDirectory(dir.Put()))) d.workingFolder = dir.Text();
}

}  // namespace

// The definition exists only in memory until RegisterTaskDefinition, so a failure while filling it
// leaves a task already stored under this name untouched. Create-or-update replaces such a task.
// The password is empty because an interactive-token task runs in the user's existing session.
bool CSystemTaskStore::Register(const std::u16string& name, const LogonTaskDefinition& def) {
    CComRef<ITaskService> service;
    CComRef<ITaskFolder> folder;
    g_failedStep = nullptr;
    if (!RootFolder(folder, service)) return false;
    CComRef<ITaskDefinition> task;
    if (FAILED(service->NewTask(0, task.Put())) || !task) return Fail("NewTask");
    if (!FillDefinition(task.Get(), def)) return false;
    const std::wstring n = W16(name), user = W16(def.userId);
    CBstr nameB(n.c_str()), userB(user.c_str()), sddl(L"");
    CComRef<IRegisteredTask> registered;
    return SUCCEEDED(folder->RegisterTaskDefinition(nameB.Get(), task.Get(), TASK_CREATE_OR_UPDATE,
                                                    StringVariant(userB.Get()), Empty(), TASK_LOGON_INTERACTIVE_TOKEN,
                                                    StringVariant(sddl.Get()), registered.Put())) ||
           Fail("RegisterTaskDefinition");
}

const char* CSystemTaskStore::FailedStep() { return g_failedStep; }

// Absent covers a failed connection as well as a missing task. Once the definition is obtained a
// result is returned, even if some of its fields could not be read.
std::optional<LogonTaskDefinition> CSystemTaskStore::Read(const std::u16string& name) {
    CComRef<ITaskService> service;
    CComRef<ITaskFolder> folder;
    if (!RootFolder(folder, service)) return std::nullopt;
    const std::wstring n = W16(name);
    CBstr nameB(n.c_str());
    CComRef<IRegisteredTask> task;
    CComRef<ITaskDefinition> def;
    if (FAILED(folder->GetTask(nameB.Get(), task.Put())) || !task) return std::nullopt;
    if (FAILED(task->get_Definition(def.Put())) || !def) return std::nullopt;
    LogonTaskDefinition d;
    ReadPrincipal(def.Get(), d);
    ReadSettings(def.Get(), d);
    ReadTriggers(def.Get(), d);
    ReadAction(def.Get(), d);
    return d;
}

bool CSystemTaskStore::Delete(const std::u16string& name) {
    CComRef<ITaskService> service;
    CComRef<ITaskFolder> folder;
    if (!RootFolder(folder, service)) return false;
    const std::wstring n = W16(name);
    CBstr nameB(n.c_str());
    return SUCCEEDED(folder->DeleteTask(nameB.Get(), 0));
}

std::u16string CurrentUserId() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    // The first call is expected to fail; it only reports the needed size. A size of 0 means that
    // query failed, and ok becomes false.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buf(size ? size : 1);
    const bool ok = size && GetTokenInformation(token, TokenUser, buf.data(), size, &size);
    CloseHandle(token);
    if (!ok) return {};
    wchar_t name[256], domain[256];
    DWORD nameLen = ARRAYSIZE(name), domainLen = ARRAYSIZE(domain);
    SID_NAME_USE use;
    // The SID pointer leads into buf, so buf must live until this lookup is done; the token itself
    // may already be closed.
    if (!LookupAccountSidW(nullptr, reinterpret_cast<TOKEN_USER*>(buf.data())->User.Sid, name, &nameLen, domain,
                           &domainLen, &use))
        return {};
    // On success the lengths exclude the terminator. Without a domain the result is the bare name,
    // with no leading backslash.
    std::u16string id = Us(std::wstring_view(domain, domainLen));
    if (!id.empty()) id += u'\\';
    return id + Us(std::wstring_view(name, nameLen));
}

bool LogonTaskOn(ITaskStore& store, const std::u16string& exePath, const std::u16string& userId) {
    const auto def = store.Read(LogonTaskName(kProductName, userId));
    return def && TaskStartsExe(def->path, exePath);
}

// An empty user would give a task bound to nobody and an empty exe an action without a program, so
// both are refused before the store is asked. A task that already starts this exe is registered
// again, which refreshes its settings.
bool LogonTaskEnable(ITaskStore& store, const std::u16string& exePath, const std::u16string& userId) {
    if (exePath.empty() || userId.empty()) return false;
    const std::u16string name = LogonTaskName(kProductName, userId);
    // Another copy's task under this user's name is not ours to replace.
    if (const auto existing = store.Read(name); existing && !TaskStartsExe(existing->path, exePath)) return false;
    return store.Register(name, MakeLogonTask(exePath, userId));
}

// Finding no task counts as success, so repeating the call does no harm; false comes only from a
// failed Delete.
bool LogonTaskDisable(ITaskStore& store, const std::u16string& exePath, const std::u16string& userId) {
    const std::u16string name = LogonTaskName(kProductName, userId);
    const auto def = store.Read(name);
    if (!def) return true;
    if (!TaskStartsExe(def->path, exePath)) return true;  // another copy's task: not ours to delete
    return store.Delete(name);
}
