#include "app/standins_win.h"

#include "app/activation_win.h"
#include "app/app_module_win.h"
#include "app/app_state.h"
#include "app/msg_loop_win.h"
#include "framework/wstr_win.h"
#include "lang/lang_archive.h"

namespace {

constexpr int kMainDialogId = 332;
constexpr WPARAM kExitSysCommand = 17;

void NotBuiltBox(const wchar_t* text, const wchar_t* caption) {
    MessageBoxW(nullptr, text, caption, MB_OK);
}

// Stand-in for the main dialog (the real one derives from the dialog framework).
class MainDialogStandIn final : public CMessageFilter {
public:
    static MainDialogStandIn& Instance() {
        static MainDialogStandIn dlg;
        return dlg;
    }

    HWND Create(HINSTANCE instance) {
        hwnd_ = CreateDialogParamW(instance, MAKEINTRESOURCEW(kMainDialogId), nullptr, &DialogProc,
                                   reinterpret_cast<LPARAM>(this));
        if (hwnd_)
            if (CMsgLoop* loop = Module().GetMessageLoop()) loop->AddMessageFilter(this);
        return hwnd_;
    }

    // Keyboard navigation of a modeless dialog (Esc becomes IDCANCEL).
    bool PreTranslateMessage(MSG* msg) override {
        return hwnd_ && IsDialogMessageW(hwnd_, msg);
    }

private:
    void Close() {
        if (CMsgLoop* loop = Module().GetMessageLoop()) loop->RemoveMessageFilter(this);
        HWND hwnd = hwnd_;
        hwnd_ = nullptr;
        DestroyWindow(hwnd);
        PostQuitMessage(0);
    }

    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        MainDialogStandIn& self = Instance();
        if (msg != 0 && msg == App().ActivationMessage) {
            SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, HandleActivationMessage(hwnd, wParam, lParam));
            return TRUE;
        }
        switch (msg) {
        case WM_INITDIALOG:
            SetWindowTextW(hwnd, W(AppInfoText(19)));
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
            case kBringToFrontCommand:
                ShowWindow(hwnd, SW_SHOW);
                SetForegroundWindow(hwnd);
                return TRUE;
            case IDOK:
                return TRUE;
            case IDCANCEL:
                self.Close();
                return TRUE;
            }
            break;
        case WM_SYSCOMMAND:
            if (wParam == kExitSysCommand) {
                self.Close();
                return TRUE;
            }
            break;
        case WM_CLOSE:
            self.Close();
            return TRUE;
        }
        return FALSE;
    }

    HWND hwnd_ = nullptr;
};

}  // namespace

void RunInstallerStandIn() { NotBuiltBox(L"The installer is not built yet.", L"Mnemora Installer"); }

void RunUninstallerStandIn() {
    NotBuiltBox(L"The uninstaller is not built yet.", L"Mnemora Uninstaller");
}

void RunPortableInstallerStandIn() {
    NotBuiltBox(L"The portable installer is not built yet.", L"Mnemora Portable Installer");
}

void RunUpdateHandoverStandIn() {
    NotBuiltBox(L"The update hand-over is not built yet.", L"Mnemora Update Hand-over");
}

void RunAutoupdateServiceStandIn() {
    NotBuiltBox(L"The autoupdate service is not built yet.", L"Mnemora Autoupdate Service");
}

void OpenMiniBrowserStandIn() {
    NotBuiltBox(L"The mini browser is not built yet.", L"Mnemora Mini Browser");
    PostQuitMessage(0);
}

HWND CreateMainDialogStandIn(HINSTANCE instance) {
    return MainDialogStandIn::Instance().Create(instance);
}
