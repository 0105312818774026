#include "app/standins_win.h"

namespace {

void NotBuiltBox(const wchar_t* text, const wchar_t* caption) {
    MessageBoxW(nullptr, text, caption, MB_OK);
}

}  // namespace

void RunInstallerStandIn() { NotBuiltBox(L"The installer is not built yet.", L"Mnemora Installer"); }

void RunUninstallerStandIn() {
    NotBuiltBox(L"The uninstaller is not built yet.", L"Mnemora Uninstaller");
}

void RunPortableInstallerStandIn() {
    NotBuiltBox(L"The portable installer is not built yet.", L"Mnemora Portable Installer");
}

void RunAutoupdateServiceStandIn() {
    NotBuiltBox(L"The autoupdate service is not built yet.", L"Mnemora Autoupdate Service");
}

void OpenMiniBrowserStandIn() {
    NotBuiltBox(L"The mini browser is not built yet.", L"Mnemora Mini Browser");
    PostQuitMessage(0);
}
