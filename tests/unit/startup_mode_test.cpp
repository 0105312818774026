/*
 * Checks what start-up decides from the command line and the name of the executable.
 * DecideStartMode looks at the raw line and the name; on the normal path the tokens and then the
 * name fill an AppState, from which the installer mode and the hidden start are read. A restart
 * takes a separate way: RestartParameters writes a line that ApplyRestartTokens reads back in the
 * new instance. The tables hold the exact spelling rules, which differ from token to token.
 */
#include "app/startup_mode.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// The normal path's steps over a fresh state, as start-up runs them.
AppState NormalPath(std::u16string_view line, std::u16string_view exeName) {
    // The order matters: the file name counts only when no token has chosen installing or
    // uninstalling. With "-?uninstall" and Mnemora_Setup.exe the token has to be in the state
    // before the name is looked at, so that the result stays Uninstaller.
    AppState s;
    ApplyCommandTokens(line, s);
    ApplyInstallerFileName(exeName, s);
    return s;
}

}  // namespace

// Markers are matched with their exact case and from the first character. The service marker must
// be the whole line, so one trailing blank makes it a normal start, while the restart marker may
// be followed by a blank and further tokens. The update name is found in any case, but needs its
// underscore.
TEST(StartupMode, WholeLineMarkersAndUpdateName) {
    struct Case {
        std::u16string line;
        std::u16string exe;
        StartMode expected;
    };
    const Case cases[] = {
        {u"", u"Mnemora.exe", StartMode::Normal},
        {u"AutoupdateService_2020", u"Mnemora.exe", StartMode::AutoupdateService},
        {u"autoupdateservice_2020", u"Mnemora.exe", StartMode::Normal},
        {u"AutoupdateService_2020 ", u"Mnemora.exe", StartMode::Normal},
        {u"RESTART_LOOMWISE_2018", u"Mnemora.exe", StartMode::Restart},
        {u"restart_loomwise_2018", u"Mnemora.exe", StartMode::Normal},
        {u" RESTART_LOOMWISE_2018", u"Mnemora.exe", StartMode::Normal},
        {u"RESTART_LOOMWISE_2018 -bg", u"Mnemora.exe", StartMode::Restart},
        {u"RESTART_LOOMWISE_2018 -ini:\"C:\\a b\\m.ini\"", u"Mnemora.exe", StartMode::Restart},
        {u"RESTART_LOOMWISE_2018-ini:x", u"Mnemora.exe", StartMode::Normal},
        {u"RESTART_LOOMWISE_20189", u"Mnemora.exe", StartMode::Normal},
        {u"MINI_BROWSER", u"Mnemora.exe", StartMode::MiniBrowser},
        {u"\"MINI_BROWSER\"", u"Mnemora.exe", StartMode::Normal},
        {u"", u"Mnemora_AutoUpdate.exe", StartMode::UpdateHandover},
        {u"", u"mnemora_autoupdate_1.07.exe", StartMode::UpdateHandover},
        {u"", u"MnemoraAutoupdate.exe", StartMode::Normal},
        // The file name is looked at before any marker.
        {u"RESTART_LOOMWISE_2018", u"x_AUTOUPDATE.exe", StartMode::UpdateHandover},
        {u"AutoupdateService_2020", u"x_autoupdate.exe", StartMode::UpdateHandover},
    };
    for (const auto& c : cases) {
        // PrintToString turns the UTF-16 texts into std::string, so that they can be joined into
        // one message.
        SCOPED_TRACE(::testing::PrintToString(c.line) + " / " + ::testing::PrintToString(c.exe));
        EXPECT_EQ(DecideStartMode(c.line, c.exe), c.expected);
    }
}

// A name without a backslash comes back whole, and a path that ends in one gives an empty name.
TEST(StartupMode, ExeFileNameIsAfterLastBackslash) {
    EXPECT_EQ(ExeFileName(u"C:\\Program Files\\Mnemora\\Mnemora_Setup.exe"), u"Mnemora_Setup.exe");
    EXPECT_EQ(ExeFileName(u"Uninstall.exe"), u"Uninstall.exe");
    EXPECT_EQ(ExeFileName(u"C:\\dir\\"), u"");
    // A folder named like an installer does not count.
    EXPECT_EQ(ChooseInstallerRun(NormalPath(u"", ExeFileName(u"C:\\setup\\inst\\Mnemora.exe"))),
              InstallerRun::None);
}

// The order of strength: "-?install" beats "-?uninstall" wherever it stands in the line, both beat
// the file name, and the file name beats "-?portable_install". So "-?portable_install" run from
// Uninstall.exe uninstalls.
TEST(StartupMode, InstallerModesFromTokensAndFileName) {
    struct Case {
        std::u16string line;
        std::u16string exe;
        InstallerRun expected;
    };
    // Uninstall.exe and Mnemora_portable_install.exe contain the word "install" as well and must
    // still give their own modes. A bare "install" without its "-?" is no token.
    const Case cases[] = {
        {u"", u"Mnemora.exe", InstallerRun::None},
        {u"", u"Mnemora_Setup.exe", InstallerRun::Installer},
        {u"", u"MNEMORA_SET_UP.EXE", InstallerRun::Installer},
        {u"", u"Installer.exe", InstallerRun::Installer},
        {u"", u"Uninstall.exe", InstallerRun::Uninstaller},
        {u"", u"Mnemora_portable_install.exe", InstallerRun::PortableInstaller},
        {u"", u"Mnemora_PORTABLE_INSTALL.exe", InstallerRun::PortableInstaller},
        {u"-?install", u"Mnemora.exe", InstallerRun::Installer},
        {u"-?INSTALL", u"Mnemora.exe", InstallerRun::Installer},
        {u"-?uninstall", u"Mnemora.exe", InstallerRun::Uninstaller},
        {u"-?portable_install", u"Mnemora.exe", InstallerRun::PortableInstaller},
        {u"-?install -?uninstall", u"Mnemora.exe", InstallerRun::Installer},
        {u"-?uninstall -?install", u"Mnemora.exe", InstallerRun::Installer},
        {u"-?portable_install", u"Mnemora_Setup.exe", InstallerRun::Installer},
        {u"-?portable_install", u"Uninstall.exe", InstallerRun::Uninstaller},
        // A token that chose installing or uninstalling makes the name irrelevant.
        {u"-?uninstall", u"Mnemora_Setup.exe", InstallerRun::Uninstaller},
        {u"-?install", u"Uninstall.exe", InstallerRun::Installer},
        {u"-?install:1", u"Mnemora.exe", InstallerRun::Installer},
        {u"install", u"Mnemora.exe", InstallerRun::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.line) + " / " + ::testing::PrintToString(c.exe));
        const AppState s = NormalPath(c.line, c.exe);
        EXPECT_EQ(ChooseInstallerRun(s), c.expected);
    }
}

// Looks at the flags themselves, not just at the chosen run: the tokens that lose must leave their
// flags unset.
TEST(StartupMode, UninstallTokenIsIgnoredNextToInstall) {
    const AppState s = NormalPath(u"-?install -?uninstall -?portable_install", u"Mnemora.exe");
    EXPECT_TRUE(s.InstallMode);
    EXPECT_FALSE(s.UninstallMode);
    EXPECT_FALSE(s.PortableInstallMode);
}

TEST(StartupMode, TokenFields) {
    struct Case {
        const char* name;
        std::u16string line;
        std::u16string iniPath;
        // -1 is also what the state holds when no language token was read, so "m_lang_id:-1"
        // cannot be told from a missing one.
        int installerLanguage;
        bool forAll;
        std::u16string uninstallPath;
        bool startToTray;
    };
    // The language number is read up to the first character that is not a digit: "12abc" gives 12,
    // "abc" gives 0, and a number too large for an int stops at INT_MAX. The keys of the ini path,
    // the language and the uninstall path are exact in case, while "forall" and "-bg" are not. A
    // value must follow its colon within the same token; quotes let it hold blanks.
    const Case cases[] = {
        {"empty", u"", u"", -1, false, u"", false},
        {"quoted ini path", u"-ini:\"C:\\My Files\\m.ini\"", u"C:\\My Files\\m.ini", -1, false, u"",
         false},
        {"ini key in other case sets nothing", u"-INI:x.ini", u"", -1, false, u"", false},
        {"ini without colon sets nothing", u"-ini", u"", -1, false, u"", false},
        {"ini value as next token sets nothing", u"-ini x.ini", u"", -1, false, u"", false},
        {"language id", u"m_lang_id:3", u"", 3, false, u"", false},
        {"language id with junk", u"m_lang_id:12abc", u"", 12, false, u"", false},
        {"language id not a number", u"m_lang_id:abc", u"", 0, false, u"", false},
        {"language id negative", u"m_lang_id:-1", u"", -1, false, u"", false},
        {"language id overflow saturates", u"m_lang_id:99999999999", u"", INT_MAX, false, u"",
         false},
        {"language key is exact", u"M_LANG_ID:3", u"", -1, false, u"", false},
        {"forall any case", u"FORALL", u"", -1, true, u"", false},
        {"uninstall path", u"-?uninstall -?UNPATH:\"C:\\Program Files\\Mnemora\"", u"", -1, false,
         u"C:\\Program Files\\Mnemora", false},
        {"uninstall path key is exact", u"-?unpath:C:\\x", u"", -1, false, u"", false},
        {"tray flag with value", u"-bg:1", u"", -1, false, u"", true},
        {"everything together", u"-BG hide forall m_lang_id:5 -ini:D:\\m.ini", u"D:\\m.ini", 5, true,
         u"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The plain program name chooses no mode, so whatever the fields hold comes from the line.
        const AppState s = NormalPath(c.line, u"Mnemora.exe");
        EXPECT_EQ(s.IniPath, c.iniPath);
        EXPECT_EQ(s.InstallerLanguage, c.installerLanguage);
        EXPECT_EQ(s.ForAllUsers, c.forAll);
        EXPECT_EQ(s.UninstallPath, c.uninstallPath);
        EXPECT_EQ(s.StartToTrayToken, c.startToTray);
    }
}

TEST(StartupMode, IniPathIsAppendedToTheBuffer) {
    AppState s;
    // The token's value is added behind what is already there: "D:" and "\data\m.ini" give
    // D:\data\m.ini. A caller that wants the token's path alone must start with an empty IniPath.
    s.IniPath = u"D:";
    ApplyCommandTokens(u"-ini:\\data\\m.ini", s);
    EXPECT_EQ(s.IniPath, u"D:\\data\\m.ini");
}

// Two rules meet here. A "-bg" token hides the window in a line of any length, as in "hide -bg".
// Lines of up to four characters are also hidden when they merely contain the text, so "-bgx"
// hides and the five characters of "-bgxy" do not.
TEST(StartupMode, Visibility) {
    struct Case {
        std::u16string line;
        bool hidden;
    };
    const Case cases[] = {
        {u"", false},
        {u"-bg", true},
        {u"-BG", true},
        {u"hide -bg", true},
        {u"hide", false},
        {u"-bg:1", true},
        // Short lines are searched for "-bg" as plain text.
        {u" -bg", true},
        {u"x-bg", true},
        {u"-bgx", true},
        {u"-bgxy", false},
        {u"x -BGX", false},
        {u"forall", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.line));
        const AppState s = NormalPath(c.line, u"Mnemora.exe");
        // Both inputs are needed: the line for the plain text search, the flag for what the tokens
        // said.
        EXPECT_EQ(StartsHidden(c.line, s.StartToTrayToken), c.hidden);
    }
    // The restart path reads no tokens; the marker line is shown.
    EXPECT_FALSE(StartsHidden(kRestartMarker, false));
}

TEST(StartupMode, RestartCarriesTheSettingsFileThroughTheLine) {
    struct Case {
        std::u16string ini;
        std::u16string line;
    };
    // Without a settings file the line is the bare marker. The quotes keep a path with blanks in
    // one token; unquoted, C:\My Files\m.ini would end at "C:\My".
    const Case cases[] = {
        {u"", u"RESTART_LOOMWISE_2018"},
        {u"C:\\My Files\\m.ini", u"RESTART_LOOMWISE_2018 -ini:\"C:\\My Files\\m.ini\""},
        {u"D:\\Ünïcødé\\x.ini", u"RESTART_LOOMWISE_2018 -ini:\"D:\\Ünïcødé\\x.ini\""},
    };
    for (const Case& c : cases) {
        const std::u16string line = RestartParameters(c.ini);
        // The text is compared before it is read back, so that an error shared by writer and
        // reader cannot cancel itself out.
        EXPECT_EQ(line, c.line);
        // The new instance reads it back as a restart with the same file.
        EXPECT_EQ(DecideStartMode(line, u"Mnemora.exe"), StartMode::Restart);
        // A fresh state for each case, so that no path is carried over from the one before.
        AppState s;
        ApplyRestartTokens(line, s);
        EXPECT_EQ(s.IniPath, c.ini);
        // Nothing but the file is taken from a restart line.
        EXPECT_FALSE(s.StartToTrayToken || s.InstallMode || s.UninstallMode || s.PortableInstallMode);
    }
    AppState s;
    // The line carries a tray and an install token on purpose; both must be passed over while the
    // unquoted path is still found.
    ApplyRestartTokens(u"RESTART_LOOMWISE_2018 -bg -?install -ini:a.ini", s);
    EXPECT_EQ(s.IniPath, u"a.ini");
    EXPECT_FALSE(s.StartToTrayToken || s.InstallMode);
    // Not a restart line: nothing is read.
    AppState other;
    ApplyRestartTokens(u"-ini:a.ini", other);
    EXPECT_TRUE(other.IniPath.empty());
}
