// Process entry: brings up COM and the common controls, loads the texts,
// picks the run mode, keeps to one instance and runs the GUI thread's loop.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <ole2.h>

#include <string>

#include "app/activation_win.h"
#include "app/app_module_win.h"
#include "app/app_state.h"
#include "app/msg_loop_win.h"
#include "app/standins_win.h"
#include "app/startup_mode.h"
#include "autoupdate/handover_win.h"
#include "cli/oneshot_win.h"
#include "eventlog/event_log_win.h"
#include "framework/dlg_base_win.h"
#include "framework/system_library_win.h"
#include "framework/theme_colors.h"
#include "framework/theme_win.h"
#include "framework/wstr_win.h"
#include "installer/leftover_sweep_win.h"
#include "installer/installer_dlg_win.h"
#include "installer/silent_install_win.h"
#include "installer/uninstaller_win.h"
#include "lang/lang_archive.h"
#include "lang/lang_load_win.h"
#include "mainwnd/main_dlg_factory_win.h"
#include "settings/ini_settings_win.h"
#include "settings/setting_keys.h"
#include "settings/setting_win.h"

namespace {

constexpr wchar_t kMutexSuffix[] = L"_WETZREWZREZ";

// Closes the instance mutex on every way out, and lets the installer modes close it early.
class InstanceMutexOwner {
public:
    ~InstanceMutexOwner() { Close(); }
    void Create(const std::wstring& name) {
        // The caller reads GetLastError next; do not let an older error through.
        SetLastError(ERROR_SUCCESS);
        handle_ = CreateMutexW(nullptr, FALSE, name.c_str());
        App().InstanceMutex = handle_;
    }
    void Close() {
        if (handle_) CloseHandle(handle_);
        handle_ = nullptr;
        App().InstanceMutex = nullptr;
    }

private:
    HANDLE handle_ = nullptr;
};

// Takes the GUI thread's loop out of the module and tears the module down.
class ModuleSession {
public:
    ModuleSession(HINSTANCE instance, CMsgLoop& loop) : loop_(loop) { Module().Init(instance); }
    ~ModuleSession() {
        if (entered_) Module().RemoveMessageLoop();
        Module().Term();
    }
    void EnterLoop() { entered_ = Module().AddMessageLoop(&loop_); }

private:
    CMsgLoop& loop_;
    bool entered_ = false;
};

void InitControls(DWORD classes) {
    INITCOMMONCONTROLSEX icc{sizeof(icc), classes};
    InitCommonControlsEx(&icc);
}

std::u16string OwnModulePath() {
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return Us(std::wstring_view(path, n < MAX_PATH ? n : MAX_PATH - 1));
}

// COM for the GUI thread. The main window needs it only once it is on screen
// (dialogs, shell calls), so it comes up after the first show there; every
// other mode brings it up before its work.
void InitCom() {
    CoInitialize(nullptr);
    OleInitialize(nullptr);
}

void ReadLanguageSetting() {
    SetLangIndex(CIniSettings::ReadProgramInt(W(kKeyLanguage), LangIndex()));
}

// Texts, COM for the system calls that want it, and the run; no OLE (its
// hidden window would need a desktop).
int RunOneShotProcess(const std::u16string& line) {
    App().CommandLine = line;
    App().DefaultLanguageIndex = DefaultLanguageIndexFromSystem();
    SetLangIndex(App().DefaultLanguageIndex);
    if (!LoadLangArchiveQuietly()) return 3;
    // The Event Viewer finds the entries' text through the source's key.
    RegisterEventSourceOf(Ws(OwnModulePath()));
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int code = RunOneShot(line, SystemOneShotServices());
    if (SUCCEEDED(com)) CoUninitialize();
    return code;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR cmdLine, int showCmd) {
    AppState& app = App();
    // Product name for the INI section and the activation message.
    app.ProductName = kProductName;
    app.Instance = instance;
    // A script's one-shot run: decided before anything that touches the
    // desktop, the instance mutex or the installer modes.
    if (cmdLine && *cmdLine) {
        const std::u16string line = U(cmdLine);
        const std::u16string modulePath = OwnModulePath();
        if (DecideStartMode(line, ExeFileName(modulePath)) == StartMode::OneShot) return RunOneShotProcess(line);
    }
    // Not every system has it; the library stays loaded for the run.
    if (HMODULE user32 = LoadSystemLibrary(L"user32.dll")) {
        using SetDpiAwareFn = BOOL(WINAPI*)();
        if (auto fn = reinterpret_cast<SetDpiAwareFn>(
                reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDPIAware"))))
            fn();
    }
    // The banner decodes on a helper meanwhile; the window's first show waits for it.
    CHeaderBannerPrefetch bannerPrefetch;
    InitControls(ICC_WIN95_CLASSES | ICC_USEREX_CLASSES | ICC_COOL_CLASSES);
    app.CommandLine = cmdLine ? U(cmdLine) : u"";
    app.DefaultLanguageIndex = DefaultLanguageIndexFromSystem();
    SetLangIndex(app.DefaultLanguageIndex);
    // The loader has already told the user.
    if (!LoadLangArchive()) return 0;
    InitControls(ICC_BAR_CLASSES | ICC_COOL_CLASSES);

    const std::u16string modulePath = OwnModulePath();
    const std::u16string_view exeName = ExeFileName(modulePath);
    const StartMode mode = DecideStartMode(app.CommandLine, exeName);

    if (mode != StartMode::Normal && mode != StartMode::Restart) InitCom();
    if (mode == StartMode::UpdateHandover) {
        RunUpdateHandover(app.CommandLine);
        return 0;
    }
    if (mode == StartMode::AutoupdateService) {
        CIniSettings::Init();
        ReadLanguageSetting();
        RunAutoupdateServiceStandIn();
        return 1;
    }
    app.ActivationMessage = RegisterWindowMessageW(W(app.ProductName.c_str()));
    const std::wstring mutexName = Ws(app.ProductName) + kMutexSuffix;

    InstanceMutexOwner mutex;
    if (mode == StartMode::Restart) {
        // The old instance still holds the mutex while it closes.
        mutex.Create(mutexName);
        ApplyRestartTokens(app.CommandLine, app);
    } else if (mode == StartMode::MiniBrowser) {
        app.MiniBrowserMode = true;
    } else {
        // Unattended installs come before the single-instance check: a running
        // copy must neither answer for them nor hide a failure.
        if (const InstallerRun silent = SilentInstallerRun(app.CommandLine, exeName); silent != InstallerRun::None) {
            ApplyCommandTokens(app.CommandLine, app);
            InitCom();
            return RunSilent(ParseSilentRequest(app.CommandLine, silent));
        }
        mutex.Create(mutexName);
        const DWORD err = GetLastError();
        if (err == ERROR_ALREADY_EXISTS || err == ERROR_ACCESS_DENIED) {
            ActivateRunningInstance(app.ActivationMessage);
            return 0;
        }
        ApplyCommandTokens(app.CommandLine, app);
        app.IniPath = AbsoluteIniArgument(app.IniPath);
        ApplyInstallerFileName(exeName, app);
        const InstallerRun run = ChooseInstallerRun(app);
        if (run != InstallerRun::None) {
            mutex.Close();
            InitCom();
            switch (run) {
            case InstallerRun::Installer: RunInstaller(); break;
            case InstallerRun::Uninstaller: RunUninstaller(); break;
            case InstallerRun::PortableInstaller: RunPortableInstaller(); break;
            case InstallerRun::None: break;
            }
            return 0;
        }
    }

    CMsgLoop loop;
    ModuleSession session(instance, loop);
    CIniSettings::Init();
    ReadLanguageSetting();
    Settings::by_theme.Load();
    // A stored number without colours of its own counts as the system look (the value stays).
    if (const int theme = EffectiveTheme(Settings::by_theme.Value()); theme != 0) InstallThemeHook(instance, theme);
    session.EnterLoop();

    if (app.MiniBrowserMode) {
        OpenMiniBrowserStandIn();
    } else {
        HWND dlg = CreateMainDialog();
        if (!dlg) {
            const std::wstring text = L"Main dialog creation failed!\n" + Ws(app.ProductName);
            MessageBoxW(GetActiveWindow(), text.c_str(), nullptr, MB_OK);
            return 0;
        }
        if (!StartsHidden(app.CommandLine, app.StartToTrayToken)) ShowWindow(dlg, showCmd);
        InitCom();
        StartLeftoverSweep(Ws(app.ProductName));
    }
    const int result = loop.Run();

    mutex.Close();
    return result;
}
