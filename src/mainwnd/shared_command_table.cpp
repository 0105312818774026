#include "mainwnd/shared_command_table.h"

namespace {

using A = SharedAction;

constexpr SharedCommand kCommands[] = {
    // System menu: Windows' own tools.
    {44965, A::LaunchTool, u"mdsched.exe"},
    {44951, A::LaunchTool, u"compmgmt.msc"},
    {44966, A::LaunchTool, u"perfmon.exe"},
    {44967, A::LaunchTool, u"resmon.exe"},
    {44954, A::LaunchTool, u"taskmgr.exe"},
    // The system properties on their advanced page.
    {44955, A::OpenProgram, u"rundll32.exe", u"shell32.dll,Control_RunDLL sysdm.cpl,,3"},
    {44956, A::LaunchTool, u"msinfo32.exe"},
    {44957, A::LaunchTool, u"msconfig.exe", u"-2"},
    {44958, A::ElevatedShellTool, u"mrt.exe"},
    {44933, A::OpenOwnedProgram, u"notepad.exe"},
    {44934, A::OpenOwnedProgram, u"wordpad.exe"},
    // Program menu.
    {33202, A::RunAsAdmin},
    {32817, A::RecommendByMail},
    {32818, A::MailProgram},
    {33205, A::OpenExeFolder},
    {33208, A::OpenSettingsFolder},
    {33209, A::OpenSettingsFile},
    {33203, A::UninstallElevated},
    {33204, A::UninstallRegistered},
    {44993, A::Uninstall},
    {44992, A::Autoupdate},
    {46200, A::TestMemory},
    // Info menu and the status toolbar.
    {32915, A::ShowAbout},
    {33206, A::OpenWebPage, nullptr, nullptr, WebPage::Faq},
    {32821, A::OpenWebPage, nullptr, nullptr, WebPage::ProgramPage},
    {1031, A::OpenWebPage, nullptr, nullptr, WebPage::ProgramPage},
    {32913, A::OpenWebPage, nullptr, nullptr, WebPage::History},
    {32914, A::OpenWebPage, nullptr, nullptr, WebPage::Donation},
    // Caption toolbar. Zoom, exit and bring-to-front are the framework's own.
    {32905, A::AlwaysOnTop},
    {1100, A::Autostart},
    // Program menu, elevated only.
    {46300, A::LogonTask},
};

}  // namespace

std::span<const SharedCommand> SharedCommands() { return kCommands; }

const SharedCommand* FindSharedCommand(uint64_t wParam) {
    for (const SharedCommand& c : kCommands)
        if (wParam == c.id) return &c;
    return nullptr;
}
