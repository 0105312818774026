/*
 * Turns the exe's file name and the command line into a start mode and flags in an AppState.
 * DecideStartMode comes first. A normal start then needs ApplyCommandTokens,
 * ApplyInstallerFileName and ChooseInstallerRun in that order, since the file name yields to
 * tokens and the last step reads the flags the others set. A restart line is built by
 * RestartParameters and read back by ApplyRestartTokens, so those two must agree on its form.
 */
#include "app/startup_mode.h"

#include "app/cmdline.h"
#include "cli/oneshot_args.h"
#include "settings/ini_rules.h"

namespace {

bool Contains(std::u16string_view s, std::u16string_view part) {
    return s.find(part) != std::u16string_view::npos;
}

bool IsRestartLine(std::u16string_view line) {
    const std::u16string_view marker = kRestartMarker;
    if (line.substr(0, marker.size()) != marker) return false;
    // The length test comes first and keeps the index in range. Requiring a space rejects a longer
    // word that merely begins with the marker.
    return line.size() == marker.size() || line[marker.size()] == u' ';
}

}  // namespace

std::u16string_view ExeFileName(std::u16string_view modulePath) {
    const auto slash = modulePath.rfind(u'\\');
    return slash == std::u16string_view::npos ? modulePath : modulePath.substr(slash + 1);
}

StartMode DecideStartMode(std::u16string_view commandLine, std::u16string_view exeFileName) {
    // The file name outranks the whole command line, so an exe called x_AutoUpdate.exe takes this
    // branch whatever its arguments are.
    if (Contains(LowerAscii(exeFileName), u"_autoupdate")) return StartMode::UpdateHandover;
    if (commandLine == kAutoupdateServiceMarker) return StartMode::AutoupdateService;
    if (IsRestartLine(commandLine)) return StartMode::Restart;
    if (commandLine == kMiniBrowserMarker) return StartMode::MiniBrowser;
    if (IsOneShotLine(commandLine)) return StartMode::OneShot;
    return StartMode::Normal;
}

std::u16string RestartParameters(std::u16string_view iniArgument) {
    std::u16string line = kRestartMarker;
    if (!iniArgument.empty()) {
        // Quoted: the tokenizer drops the quotes, so a path with spaces stays one value.
        line += u" -ini:\"";
        line += iniArgument;
        line += u"\"";
    }
    return line;
}

void ApplyRestartTokens(std::u16string_view commandLine, AppState& state) {
    if (!IsRestartLine(commandLine)) return;
    CmdLineArgs args;
    args.Tokenize(commandLine.substr(std::u16string_view(kRestartMarker).size()), u':');
    if (auto v = args.GetValue(u"-ini")) state.IniPath.assign(*v);
}

void ApplyCommandTokens(std::u16string_view commandLine, AppState& state) {
    if (commandLine.empty()) return;
    CmdLineArgs args;
    args.Tokenize(commandLine, u':');

    // Flags ignore ASCII case, but the keys read through GetValue do not: "-BG" counts, "-INI:x"
    // is passed over.
    if (args.HasFlag(u"-bg", true)) state.StartToTrayToken = true;
    // "hide" is recognised but changes nothing.
    if (auto v = args.GetValue(u"-ini")) state.IniPath.append(*v);
    if (auto v = args.GetValue(u"m_lang_id")) state.InstallerLanguage = ParseLeadingInt(*v);
    if (args.HasFlag(u"forall", true)) state.ForAllUsers = true;
    if (args.HasFlag(u"-?install", true)) state.InstallMode = true;
    // Install beats uninstall, and both beat portable, so the tokens of one line set at most one
    // of the three modes.
    if (!state.InstallMode && args.HasFlag(u"-?uninstall", true)) state.UninstallMode = true;
    if (!state.InstallMode && !state.UninstallMode && args.HasFlag(u"-?portable_install", true))
        state.PortableInstallMode = true;
    if (auto v = args.GetValue(u"-?UNPATH")) state.UninstallPath.assign(*v);
}

void ApplyInstallerFileName(std::u16string_view exeFileName, AppState& state) {
    // A portable token does not stop the name check. With it, setup.exe ends up with two flags
    // set, and ChooseInstallerRun picks the installer.
    if (state.UninstallMode || state.InstallMode) return;
    // The test for "portable_install" must also stay ahead of the bare "inst", which it contains.
    const std::u16string name = LowerAscii(exeFileName);
    // "uninstall" comes first because it also contains "inst".
    if (Contains(name, u"uninstall"))
        state.UninstallMode = true;
    else if (Contains(name, u"portable_install"))
        state.PortableInstallMode = true;
    else if (Contains(name, u"inst") || Contains(name, u"set_up") || Contains(name, u"setup"))
        state.InstallMode = true;
}

InstallerRun ChooseInstallerRun(const AppState& state) {
    if (state.InstallMode) return InstallerRun::Installer;
    if (state.UninstallMode) return InstallerRun::Uninstaller;
    if (state.PortableInstallMode) return InstallerRun::PortableInstaller;
    return InstallerRun::None;
}

bool StartsHidden(std::u16string_view commandLine, bool startToTrayToken) {
    // A line of up to four characters, such as "-bg" or " -bg", hides the window by itself; a
    // longer one relies on the flag from ApplyCommandTokens.
    return (commandLine.size() <= 4 && Contains(commandLine, u"-bg")) || startToTrayToken;
}
