/*
 * Turns an unattended command line into a request, and a request back into a command line for an
 * elevated process. The installer mode comes first, from the tokens and the program's file name.
 * Parsing starts from that mode, reads the options up to the first bad one and checks combinations
 * last. SilentParameters writes switches the parser accepts, so a new option has to be added to
 * both.
 */
#include "installer/silent_install_args.h"

#include "app/cmdline.h"

namespace {

// A full path: "X:\..." or "\\server\share...".
bool IsFullPath(std::u16string_view p) {
    // "C:\" passes; "C:dir" does not, since it depends on the drive's current folder.
    const bool drive = p.size() >= 3 && ((p[0] >= u'A' && p[0] <= u'Z') || (p[0] >= u'a' && p[0] <= u'z')) &&
                       p[1] == u':' && p[2] == u'\\';
    const bool unc = p.size() >= 3 && p[0] == u'\\' && p[1] == u'\\' && p[2] != u'\\';
    return drive || unc;
}

void Refuse(SilentRequest& r, SilentError why, std::u16string_view option) {
    r.error = why;
    r.errorOption.assign(option);
}

}  // namespace

bool IsSilentLine(std::u16string_view commandLine) {
    CmdLineArgs args;
    args.Tokenize(commandLine, u':');
    return args.HasFlag(u"-silent", true);
}

InstallerRun SilentInstallerRun(std::u16string_view commandLine, std::u16string_view exeFileName) {
    if (!IsSilentLine(commandLine)) return InstallerRun::None;
    AppState probe;
    ApplyCommandTokens(commandLine, probe);
    ApplyInstallerFileName(exeFileName, probe);
    return ChooseInstallerRun(probe);
}

SilentRequest ParseSilentRequest(std::u16string_view commandLine, InstallerRun run) {
    SilentRequest r;
    switch (run) {
    case InstallerRun::Installer: r.action = SilentAction::Install; break;
    case InstallerRun::PortableInstaller:
        r.action = SilentAction::Install;
        r.portable = true;
        break;
    case InstallerRun::Uninstaller: r.action = SilentAction::Uninstall; break;
    case InstallerRun::None: r.error = SilentError::NoInstallerMode; return r;
    }

    CmdLineArgs args;
    const std::size_t n = args.Tokenize(commandLine, u':');
    bool haveFolder = false;
    bool installChoice = false;
    // Stops at the first refusal, so errorOption names the first bad option on the line.
    for (std::size_t i = 0; i < n && r.error == SilentError::None; ++i) {
        const std::u16string key = LowerAscii(args.Key(i));
        const auto value = args.Value(i);
        // Points at the request's own field, so all plain switches share the one check for an
        // unwanted value below.
        bool* flag = nullptr;
        if (key == u"-forall" || key == u"forall") flag = &r.forAll;
        else if (key == u"-desktop") flag = &r.desktop;
        else if (key == u"-startmenu") flag = &r.startMenu;
        else if (key == u"-autostart") flag = &r.autostart;
        else if (key == u"-portable") flag = &r.portable;
        else if (key == u"-noelevate") flag = &r.noElevate;

        if (flag) {
            if (value) Refuse(r, SilentError::OptionWithValue, args.Key(i));
            *flag = true;
            // These two concern rights, not what gets installed, so an uninstall line may carry
            // them: "-?uninstall -silent -noelevate" passes, while adding "-desktop" ends in
            // UninstallChoice.
            if (flag != &r.noElevate && flag != &r.forAll) installChoice = true;
        } else if (key == u"-folder") {
            // A second "-folder" is refused even when it repeats the first.
            if (haveFolder || !value || !IsFullPath(*value)) Refuse(r, SilentError::Folder, args.Key(i));
            else r.folder.assign(*value);
            haveFolder = true;
            installChoice = true;
        } else if (key == u"-silent" || key == u"-?install" || key == u"-?uninstall" || key == u"-?portable_install") {
            if (value) Refuse(r, SilentError::OptionWithValue, args.Key(i));
        } else if (key == u"m_lang_id" || key == u"-ini" || key == u"-?unpath" || key == u"-?elevated") {
            // The installer's own tokens, read by start-up as always.
        } else {
            Refuse(r, SilentError::UnknownOption, args.Key(i));
        }
    }
    if (r.error != SilentError::None) return r;
    // Checked after the loop because options may come in any order. The portable mode sets
    // r.portable before the loop, so there "-forall" alone is already a conflict.
    if (r.action == SilentAction::Uninstall && installChoice)
        r.error = SilentError::UninstallChoice;
    else if (r.portable && r.forAll)
        r.error = SilentError::PortableForAll;
    return r;
}

// A portable install is written as "-?install" plus "-portable", whichever way the mode was chosen
// at first.
std::u16string SilentParameters(const SilentRequest& r) {
    std::u16string p = r.action == SilentAction::Install ? u"-?install -silent" : u"-?uninstall -silent";
    if (!r.folder.empty()) p += u" -folder:\"" + r.folder + u"\"";
    if (r.forAll) p += u" -forall";
    if (r.desktop) p += u" -desktop";
    if (r.startMenu) p += u" -startmenu";
    if (r.autostart) p += u" -autostart";
    if (r.portable) p += u" -portable";
    if (r.noElevate) p += u" -noelevate";
    return p;
}

std::u16string QuietUninstallCommandLine(std::u16string_view exePath) {
    return u"\"" + std::u16string(exePath) + u"\" -?uninstall -silent";
}
