#pragma once
// Shared set-up of the dialog framework's Windows tests: the texts, the
// application module with this thread's message loop, a private INI file, a
// test dialog template and a message pump that goes through the loop's filters.
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "../unit/framework_template_builder.h"
#include "app/app_module_win.h"
#include "app/app_state.h"
#include "app/msg_loop_win.h"
#include "lang/lang_archive.h"
#include "lang/lang_load_win.h"
#include "settings/ini_settings_win.h"
#include "settings/setting_win.h"
#include "settings_sandbox.h"

namespace framework_test {

inline CMsgLoop& Loop() {
    static CMsgLoop loop;
    return loop;
}

// Once per process: texts in English, the module and this thread's loop, the
// activation message.
inline void EnsureEnvironment() {
    static bool done = [] {
        LoadLangArchive();
        Module().Init(GetModuleHandleW(nullptr));
        Module().AddMessageLoop(&Loop());
        App().ActivationMessage = RegisterWindowMessageW(L"Mnemora");
        return true;
    }();
    (void)done;
    Lang().SetCurrentIndex(CLangArchive::kEnglish);
}

// A private INI file for one test, with the given "Program" and "Mnemora" lines.
class IniFile {
public:
    explicit IniFile(const std::wstring& program = L"", const std::wstring& product = L"") {
        path_ = box_.Root() + L"\\Mnemora.ini";
        settings_test::WriteBytes(path_, settings_test::Utf16File(L"[Program]\r\nlng=1\r\n" + program +
                                                                   L"[Mnemora]\r\n" + product));
        CIniSettings::SetPath(path_);
        Settings::m_zoom.Set(0);
    }
    std::wstring Read(const wchar_t* section, const wchar_t* key) const {
        wchar_t buf[256] = L"<none>";
        CIniSettings::ReadString(section, key, buf, 256);
        return buf;
    }

private:
    settings_test::Sandbox box_;
    std::wstring path_;
};

// Ids of the test dialog's own controls.
inline constexpr int kIdTarget = 1500;  // a button whose reflected messages are recorded
inline constexpr int kIdEdit = 1501;

inline constexpr uint32_t kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_SETFONT;

// The framework's shared controls plus two of our own, in dialog units.
inline std::vector<uint8_t> TestTemplate(int16_t cx = 300, int16_t cy = 200) {
    DialogTemplateBuilder b(kDialogStyle, cx, cy);
    b.Title(u"Framework test").Font(8, 400, false, u"MS Shell Dlg");
    const uint32_t child = WS_CHILD | WS_VISIBLE;
    b.Add({1133, child | SS_BITMAP, 0, 0, 300, 40, 0x0082, u"", u"", {}});
    b.Add({1134, child | SS_ETCHEDHORZ, 0, 41, 300, 1, 0x0082, u"", u"", {}});
    b.Add({kIdTarget, child | WS_TABSTOP | BS_PUSHBUTTON, 10, 70, 60, 14, 0x0080, u"", u"Target", {}});
    b.Add({kIdEdit, child | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 80, 70, 100, 14, 0x0081, u"", u"", {}});
    b.Add({1100, child | WS_TABSTOP | BS_AUTOCHECKBOX, 10, 90, 80, 10, 0x0080, u"", u"Autostart", {}});
    b.Add({33206, WS_CHILD | WS_DISABLED | BS_PUSHBUTTON, 120, 170, 47, 11, 0x0080, u"", u"?", {}});
    b.Add({1009, child, 6, 186, 288, 12, 0x0082, u"", u".....", {}});
    return b.Build();
}

// Runs the thread's messages for `ms` through the loop's filters, as the
// program's loop does. Returns true when WM_QUIT came (its code in *quitCode).
inline bool Pump(DWORD ms, int* quitCode = nullptr) {
    const DWORD end = GetTickCount() + ms;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                if (quitCode) *quitCode = static_cast<int>(msg.wParam);
                return true;
            }
            if (Loop().PreTranslateMessage(&msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (static_cast<int>(end - GetTickCount()) <= 0) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// Takes a posted WM_COMMAND for `hwnd` out of the queue; 0 when none is waiting.
inline WPARAM TakePostedCommand(HWND hwnd) {
    MSG msg;
    if (PeekMessageW(&msg, hwnd, WM_COMMAND, WM_COMMAND, PM_REMOVE)) return msg.wParam;
    return 0;
}

inline bool TakeQuit(int* code) {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return false;
    *code = static_cast<int>(msg.wParam);
    return true;
}

// A window of another thread holds the foreground, as another program's
// would; its thread takes the synthetic Alt press.
class ForeignForeground {
public:
    ForeignForeground() {
        ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        thread_ = CreateThread(nullptr, 0, Main, this, 0, &threadId_);
        WaitForSingleObject(ready_, 5000);
    }
    ~ForeignForeground() {
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        WaitForSingleObject(thread_, 5000);
        CloseHandle(thread_);
        CloseHandle(ready_);
    }
    HWND Window() const { return hwnd_; }

private:
    static DWORD WINAPI Main(void* p) {
        auto* self = static_cast<ForeignForeground*>(p);
        self->hwnd_ = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 80, 80, 200, 150,
                                      nullptr, nullptr, nullptr, nullptr);
        SetForegroundWindow(self->hwnd_);
        SetEvent(self->ready_);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
        DestroyWindow(self->hwnd_);
        return 0;
    }
    HANDLE ready_ = nullptr;
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
    HWND hwnd_ = nullptr;
};

inline std::string Narrow(const std::wstring& s) { return settings_test::Narrow(s); }

}  // namespace framework_test
