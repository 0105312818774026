// Arbitrary command lines and executable names through the tokeniser and the
// start-mode decisions: the entries stay inside the line, at most 256 of
// them, and the decisions agree with each other. The one-shot tokens only
// take a line that holds them, after the markers, and read "-ini" the way
// the window's run does. The unattended install is taken only with a
// "-silent" token, and what it accepts it can repeat.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "app/cmdline.h"
#include "app/startup_mode.h"
#include "cli/oneshot_args.h"
#include "installer/silent_install_args.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

// Input: one byte with the length of the executable's name in UTF-16 units,
// then UTF-16LE units: the name, then the command line.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1 << 16)) return 0;
    const size_t nameUnits = data[0] % 64;
    std::u16string units((size - 1) / 2, u'\0');
    if (!units.empty()) std::memcpy(units.data(), data + 1, units.size() * 2);
    const size_t split = nameUnits < units.size() ? nameUnits : units.size();
    const std::u16string exeName = units.substr(0, split);
    const std::u16string line = units.substr(split);

    for (char16_t sep : {u':', u'='}) {
        CmdLineArgs args;
        const size_t n = args.Tokenize(line, sep);
        Check(n == args.Count() && n <= CmdLineArgs::kMaxEntries);
        for (size_t i = 0; i < n; ++i) {
            const std::u16string_view key = args.Key(i);
            Check(key.size() <= line.size());
            Check(key.find(u'"') == std::u16string_view::npos);
            if (auto v = args.Value(i)) Check(v->size() <= line.size());
            Check(args.HasFlag(key, false) && args.HasFlag(key, true));
        }
        (void)args.GetValue(u"-ini");
        (void)args.Key(n);  // past the end: empty, never out of bounds
    }

    const StartMode mode = DecideStartMode(line, exeName);
    if (mode == StartMode::Restart) {
        // The marker alone, or the marker and a space before its own tokens.
        const std::u16string_view marker = kRestartMarker;
        Check(std::u16string_view(line).substr(0, marker.size()) == marker);
        Check(line.size() == marker.size() || line[marker.size()] == u' ');
    }
    if (mode == StartMode::MiniBrowser) Check(line == kMiniBrowserMarker);
    if (mode == StartMode::AutoupdateService) Check(line == kAutoupdateServiceMarker);
    if (mode == StartMode::UpdateHandover) Check(LowerAscii(exeName).find(u"_autoupdate") != std::u16string::npos);
    // The tokeniser drops quotes, so -cl"ea"n is "-clean" too.
    std::u16string lower = LowerAscii(line);
    std::erase(lower, u'"');
    const bool namesOneShot = lower.find(u"-clean") != std::u16string::npos || lower.find(u"-help") != std::u16string::npos;
    if (mode == StartMode::OneShot) Check(namesOneShot && IsOneShotLine(line));
    if (!namesOneShot) Check(!IsOneShotLine(line));
    if (IsOneShotLine(line)) {
        // Markers and the update's name still win; otherwise the line is one-shot.
        Check(mode == StartMode::OneShot || mode == StartMode::UpdateHandover || mode == StartMode::Restart);
        const OneShotArgs shot = ParseOneShot(line);
        Check(shot.offending.size() <= line.size());
        Check(!shot.areas || (*shot.areas & ~kAllAreas) == 0);
        if (shot.error == OneShotError::None) Check(shot.command != OneShotCommand::None);
        if (shot.reportPath) Check(!shot.reportPath->empty() && shot.reportPath->size() <= line.size());
        AppState window;
        ApplyCommandTokens(line, window);
        Check(shot.iniPath == window.IniPath);
    }

    AppState state;
    ApplyCommandTokens(line, state);
    ApplyInstallerFileName(exeName, state);
    const InstallerRun run = ChooseInstallerRun(state);
    Check((run == InstallerRun::Installer) == state.InstallMode);
    Check(run != InstallerRun::None || (!state.UninstallMode && !state.PortableInstallMode));
    Check(state.IniPath.size() <= line.size() && state.UninstallPath.size() <= line.size());
    if (StartsHidden(line, state.StartToTrayToken)) Check(state.StartToTrayToken || line.size() <= 4);

    // Without a "-silent" token nothing changes: start-up never asks for the
    // unattended form, so the rules above are all there is.
    CmdLineArgs args;
    const size_t n = args.Tokenize(line, u':');
    bool silentToken = false;
    for (size_t i = 0; i < n; ++i) silentToken = silentToken || EqualsIgnoreAsciiCase(args.Key(i), u"-silent");
    Check(IsSilentLine(line) == silentToken);
    if (silentToken) {
        const SilentRequest r = ParseSilentRequest(line, run);
        if (run == InstallerRun::None) Check(r.error != SilentError::None);
        if (r.error == SilentError::None) {
            Check(!(r.portable && r.forAll) && r.folder.size() <= line.size());
            Check(r.action != SilentAction::Uninstall || (!r.desktop && !r.startMenu && !r.autostart && r.folder.empty()));
            const std::u16string again = SilentParameters(r);
            const InstallerRun rerun =
                r.action == SilentAction::Install ? InstallerRun::Installer : InstallerRun::Uninstaller;
            const SilentRequest r2 = ParseSilentRequest(again, rerun);
            Check(r2.error == SilentError::None && SilentParameters(r2) == again);
        }
    }
    return 0;
}
