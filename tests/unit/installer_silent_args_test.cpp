/*
 * Checks how a command line turns into a request for an unattended install or uninstall.
 * SilentInstallerRun picks the mode from the tokens and the program name, ParseSilentRequest reads
 * the options for that mode, and SilentParameters writes a request back as text for the elevated
 * restart. A line that is not fully understood is refused with a reason and the option at fault.
 */
#include "installer/silent_install_args.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Narrows each unit to one char, which is exact for the ASCII texts used here and lets gtest print
// them readably.
std::string Utf8(const std::u16string& s) { return std::string(s.begin(), s.end()); }

}  // namespace

// "-silent" must be a whole token in any letter case. A longer word does not count, nor does the
// same text inside a quoted folder argument.
TEST(SilentArgs, OnlyLinesWithTheSilentToken) {
    EXPECT_TRUE(IsSilentLine(u"-?install -silent"));
    EXPECT_TRUE(IsSilentLine(u"-SILENT -?uninstall"));
    EXPECT_FALSE(IsSilentLine(u"-?install"));
    EXPECT_FALSE(IsSilentLine(u"-?install -silently"));
    EXPECT_FALSE(IsSilentLine(u"-?install \"-folder:C:\\-silent\""));
    EXPECT_FALSE(IsSilentLine(u""));
}

TEST(SilentArgs, OptionsAndTheirCombinations) {
    struct Case {
        const char* name;
        std::u16string line;
        InstallerRun run;
        bool ok;
        SilentRequest want;  // compared when ok
    };
    // Expected requests start from the defaults of SilentRequest and set only what their line asks
    // for, so an option that is switched on by mistake also shows up.
    SilentRequest all;
    all.folder = u"C:\\Program Files\\Mnemora";
    all.forAll = all.desktop = all.startMenu = all.autostart = all.noElevate = true;
    SilentRequest unc;
    unc.folder = u"\\\\server\\tools\\Mnemora";
    unc.portable = true;
    SilentRequest plain;
    SilentRequest un;
    un.action = SilentAction::Uninstall;
    un.forAll = true;
    // The portable flag comes from the run mode here; the line itself holds only "-silent".
    SilentRequest portableRun;
    portableRun.portable = true;
    // Quotes may start in the middle of a token, as in -folder:"C:\Program Files\Mnemora". Without
    // them the path splits at the space and "Files\M" is refused as an unknown option. The
    // installer's own tokens pass without effect, and the uninstaller also takes "forall" without
    // a dash.
    const Case cases[] = {
        {"defaults", u"-?install -silent", InstallerRun::Installer, true, plain},
        {"every option, any case", u"-?INSTALL -Silent -folder:\"C:\\Program Files\\Mnemora\" -ForAll -desktop "
                                   u"-startmenu -autostart -noelevate",
         InstallerRun::Installer, true, all},
        {"UNC folder, portable", u"-?install -silent -folder:\\\\server\\tools\\Mnemora -portable",
         InstallerRun::Installer, true, unc},
        {"the installer's own tokens pass", u"m_lang_id:1 -?install -silent -ini:x.ini", InstallerRun::Installer,
         true, plain},
        {"portable installer by name", u"-silent", InstallerRun::PortableInstaller, true, portableRun},
        {"uninstall for all users", u"-?uninstall -silent forall", InstallerRun::Uninstaller, true, un},
        {"no installer mode", u"-silent", InstallerRun::None, false, {}},
        {"unknown option", u"-?install -silent -quiet", InstallerRun::Installer, false, {}},
        {"unquoted folder with a space", u"-?install -silent -folder:C:\\Program Files\\M", InstallerRun::Installer,
         false, {}},
        {"relative folder", u"-?install -silent -folder:Tools\\Mnemora", InstallerRun::Installer, false, {}},
        {"drive-relative folder", u"-?install -silent -folder:C:Tools", InstallerRun::Installer, false, {}},
        {"empty folder", u"-?install -silent -folder:", InstallerRun::Installer, false, {}},
        {"folder twice", u"-?install -silent -folder:C:\\a -folder:C:\\b", InstallerRun::Installer, false, {}},
        {"flag with a value", u"-?install -silent -desktop:yes", InstallerRun::Installer, false, {}},
        {"portable for all users", u"-?install -silent -portable -forall", InstallerRun::Installer, false, {}},
        {"install choices on uninstall", u"-?uninstall -silent -desktop", InstallerRun::Uninstaller, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SilentRequest r = ParseSilentRequest(c.line, c.run);
        EXPECT_EQ(r.error == SilentError::None, c.ok) << Utf8(r.errorOption);
        // Refused rows end here, since their remaining fields are not defined by the table. A row
        // with the wrong verdict has already failed above.
        if (!c.ok || r.error != SilentError::None) continue;
        EXPECT_EQ(r.action, c.want.action);
        EXPECT_EQ(Utf8(r.folder), Utf8(c.want.folder));
        EXPECT_EQ(r.forAll, c.want.forAll);
        EXPECT_EQ(r.desktop, c.want.desktop);
        EXPECT_EQ(r.startMenu, c.want.startMenu);
        EXPECT_EQ(r.autostart, c.want.autostart);
        EXPECT_EQ(r.portable, c.want.portable);
        EXPECT_EQ(r.noElevate, c.want.noElevate);
        // The elevated restart repeats the same request.
        const std::u16string again = SilentParameters(r);
        // A request that was portable by program name is read back as a plain Installer run, so
        // the written text has to carry the mode and the options by itself.
        const SilentRequest r2 = ParseSilentRequest(
            again, r.action == SilentAction::Install ? InstallerRun::Installer : InstallerRun::Uninstaller);
        EXPECT_EQ(r2.error, SilentError::None) << Utf8(again);
        EXPECT_EQ(Utf8(r2.folder), Utf8(r.folder));
        // Writing the parsed request again gives the same text, so a further restart would pass on
        // the same line.
        EXPECT_EQ(SilentParameters(r2), again);
    }
}

// The path contains spaces and is followed by options, so without quotes it could not be told
// apart from them.
TEST(SilentArgs, QuietUninstallStringIsQuoted) {
    EXPECT_EQ(Utf8(QuietUninstallCommandLine(u"C:\\Program Files (x86)\\Mnemora\\Mnemora.exe")),
              "\"C:\\Program Files (x86)\\Mnemora\\Mnemora.exe\" -?uninstall -silent");
}

// Explicit mode tokens work under the plain product name. With "-silent" alone the program name
// has to supply the mode, as "Mnemora_Setup.exe" and "Uninstall.exe" do.
TEST(SilentArgs, ModeComesFromTokensAndTheExeNameOnlyWithSilent) {
    EXPECT_EQ(SilentInstallerRun(u"-?install -silent", u"Mnemora.exe"), InstallerRun::Installer);
    EXPECT_EQ(SilentInstallerRun(u"-?uninstall -silent", u"Mnemora.exe"), InstallerRun::Uninstaller);
    EXPECT_EQ(SilentInstallerRun(u"-silent", u"Mnemora_Setup.exe"), InstallerRun::Installer);
    EXPECT_EQ(SilentInstallerRun(u"-silent", u"Uninstall.exe"), InstallerRun::Uninstaller);
    // Without "-silent" or without an installer mode start-up goes on as always.
    EXPECT_EQ(SilentInstallerRun(u"-?install", u"Mnemora.exe"), InstallerRun::None);
    EXPECT_EQ(SilentInstallerRun(u"-silent", u"Mnemora.exe"), InstallerRun::None);
}

TEST(SilentArgs, TheRefusalNamesItsReasonAndOption) {
    const SilentRequest unknown = ParseSilentRequest(u"-?install -silent -Quiet", InstallerRun::Installer);
    EXPECT_EQ(unknown.error, SilentError::UnknownOption);
    // The option is reported as the user typed it, although options are compared without regard to
    // case.
    EXPECT_EQ(Utf8(unknown.errorOption), "-Quiet");
    const SilentRequest valued = ParseSilentRequest(u"-?install -silent -desktop:1", InstallerRun::Installer);
    EXPECT_EQ(valued.error, SilentError::OptionWithValue);
    // Only the option name is reported; the value behind the colon is cut off.
    EXPECT_EQ(Utf8(valued.errorOption), "-desktop");
    EXPECT_EQ(ParseSilentRequest(u"-?install -silent -folder:x", InstallerRun::Installer).error, SilentError::Folder);
    // The line never says portable. The run mode supplies it, and the conflict with "-forall" has
    // to be found all the same.
    EXPECT_EQ(ParseSilentRequest(u"-silent -forall", InstallerRun::PortableInstaller).error,
              SilentError::PortableForAll);
    EXPECT_EQ(ParseSilentRequest(u"-?uninstall -silent -autostart", InstallerRun::Uninstaller).error,
              SilentError::UninstallChoice);
    EXPECT_EQ(ParseSilentRequest(u"-silent", InstallerRun::None).error, SilentError::NoInstallerMode);
}
