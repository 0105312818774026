#pragma once
// The shared command handler's table: which action each menu, toolbar and
// tray command of the main window carries out, with the program and
// parameters of every Windows tool. Portable; the shell maps each action to
// the code that performs it.
#include <cstdint>
#include <span>

#include "mainwnd/web_pages.h"

enum class SharedAction {
    LaunchTool,          // file + parameters, no owner, 32-bit redirection off
    OpenProgram,         // file + parameters, no owner, redirection unchanged
    OpenOwnedProgram,    // file, owned by the main window
    ElevatedShellTool,   // file run through the command shell, elevated, redirection off
    RunAsAdmin,
    ShowAbout,
    OpenWebPage,         // page
    RecommendByMail,
    MailProgram,
    OpenExeFolder,
    OpenSettingsFolder,
    OpenSettingsFile,
    AlwaysOnTop,
    Autostart,
    UninstallElevated,   // 33203
    UninstallRegistered, // 33204
    Uninstall,           // 44993
    Autoupdate,          // 44992
    TestMemory,          // 46200
    LogonTask,           // 46300
};

struct SharedCommand {
    unsigned id;
    SharedAction action;
    const char16_t* file = nullptr;        // program of the tool actions
    const char16_t* parameters = nullptr;  // its parameters; null for none
    WebPage page = WebPage::ProgramPage;   // OpenWebPage only
};

// Every entry. The language menu's range (33000..33200), zoom, exit and
// bring-to-front are the framework's own and are not in the table.
std::span<const SharedCommand> SharedCommands();

// The entry for a WM_COMMAND wParam, or null. A command matches only when
// the whole wParam is its id: a notification code (or anything above the
// low word) means the message is not a menu or button command.
const SharedCommand* FindSharedCommand(uint64_t wParam);
