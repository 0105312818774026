/*
 * Checks the rules that turn a user's choices into folders, commands, texts and shortcut bytes,
 * mostly by comparing whole results. A typed folder is first collapsed and then judged, a stored
 * uninstall command is taken apart again to find its folder, and drive data becomes a proposal
 * list with one selected index. The uninstall half picks a site variant and builds the page
 * address, the URL shortcut and the name of the uninstaller copy. The tests share no state; Inputs
 * builds a fresh set of proposal data on each call.
 */
#include <gtest/gtest.h>

#include "installer/install_rules.h"
#include "installer/uninstall_rules.h"

// Collapsing and judging are separate steps, so a refused folder still has a defined collapsed
// form. Slashes become backslashes, runs shrink to one and trailing separators go, but a leading
// pair stays because it marks a UNC path: "//server//share/" becomes "\\server\share".
TEST(InstallerFolder, SeparatorsCollapseAndUncStays) {
    struct Case {
        std::u16string_view typed, folder;
        bool accepted;
    } cases[] = {
        {u"D:/Tools//Mnemora/", u"D:\\Tools\\Mnemora", true},
        {u"D:\\\\\\\\\\\\\\\\\\\\Tools\\/\\Mnemora\\\\", u"D:\\Tools\\Mnemora", true},
        {u"C:\\inst dir\\Mnemora", u"C:\\inst dir\\Mnemora", true},
        {u"\\\\server\\share\\Mnemora", u"\\\\server\\share\\Mnemora", true},
        {u"//server//share/", u"\\\\server\\share", true},
        {u"\\\\server", u"\\\\server", false},
        {u"\\\\?\\C:\\x", u"\\\\?\\C:\\x", false},
        {u"\\\\.\\pipe\\x", u"\\\\.\\pipe\\x", false},
        {u"Mnemora", u"Mnemora", false},
        {u"..\\Mnemora", u"..\\Mnemora", false},
        {u"\\Mnemora", u"\\Mnemora", false},
        {u"C:Mnemora", u"C:Mnemora", false},
        {u"C:\\", u"C:", false},
        {u"C:\\a:b", u"C:\\a:b", false},
        {u"C:\\a?b", u"C:\\a?b", false},
        {u"", u"", false},
    };
    for (const auto& c : cases) {
        // The judgement is made on the collapsed text. "C:\" has already lost its separator and
        // arrives as "C:", so a bare drive root is refused together with drive-relative paths such
        // as "C:Mnemora".
        const std::u16string folder = CollapseFolderSeparators(c.typed);
        EXPECT_EQ(folder, c.folder) << std::string(c.typed.begin(), c.typed.end());
        EXPECT_EQ(IsAcceptableInstallFolder(folder), c.accepted) << std::string(c.typed.begin(), c.typed.end());
    }
}

// The command is written with quotes, but FolderOfCommand also has to read the unquoted form,
// where the program path itself contains spaces. Cutting that form at its first space would leave
// "C:\Program", so the end of the path has to be found another way.
TEST(InstallerFolder, UninstallCommandRoundTripsQuotedAndReadsTheOldForm) {
    const std::u16string exe = u"C:\\Program Files (x86)\\Mnemora\\Mnemora.exe";
    const std::u16string cmd = UninstallCommandLine(exe);
    EXPECT_EQ(cmd, u"\"C:\\Program Files (x86)\\Mnemora\\Mnemora.exe\" -?uninstall");
    // The folder comes back without quotes, program name or trailing separator. The table below
    // adds that separators are collapsed on the way and that a command without a folder part gives
    // an empty string.
    EXPECT_EQ(FolderOfCommand(cmd), u"C:\\Program Files (x86)\\Mnemora");
    struct Case {
        std::u16string_view command, folder;
    } cases[] = {
        {u"C:\\Program Files (x86)\\Mnemora\\Mnemora.exe -?uninstall", u"C:\\Program Files (x86)\\Mnemora"},
        {u"C:/dir with space//Mnemora/Mnemora.exe -?uninstall", u"C:\\dir with space\\Mnemora"},
        {u"\"\\\\srv\\share\\M\\Mnemora.exe\" -?uninstall", u"\\\\srv\\share\\M"},
        {u"Mnemora.exe -?uninstall", u""},
        {u"", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(FolderOfCommand(c.command), c.folder);
}

TEST(InstallerFolder, UninstallPathTravelsWithoutSpacesAndComesBack) {
    // The second folder holds a literal "%20" and a lone percent sign. If only spaces were
    // encoded, "a%20b" would come back as "a b", so the percent sign has to be encoded as well.
    for (std::u16string_view folder : {u"C:\\inst dir\\Mnemora", u"C:\\a%20b\\100% x", u"C:\\plain"}) {
        const std::u16string enc = EncodeUninstallPath(folder);
        EXPECT_EQ(enc.find(u' '), std::u16string::npos);
        EXPECT_EQ(DecodeUninstallPath(enc), folder);
    }
    // What older copies sent: only spaces encoded.
    EXPECT_EQ(DecodeUninstallPath(u"C:\\inst%20dir\\Mnemora"), u"C:\\inst dir\\Mnemora");
}

namespace {

// Builds proposal data for one combination of admin and portable, without an earlier installation.
// Tests that need something else change the returned copy.
FolderProposalInputs Inputs(bool admin, bool portable) {
    FolderProposalInputs in;
    in.product = u"Mnemora";
    in.appDataFolder = u"C:\\Users\\u\\AppData\\Roaming";
    in.programFiles = u"C:\\Program Files";
    in.admin = admin;
    in.portable = portable;
    // Covers each drive kind used here, with Removable twice: A: must be left out as a drive
    // letter, while E: of the same kind must be offered.
    in.drives = {{u"A:\\", DriveKind::Removable}, {u"C:\\", DriveKind::Fixed},   {u"D:\\", DriveKind::CdRom},
                 {u"E:\\", DriveKind::Removable}, {u"F:\\", DriveKind::Remote},  {u"G:\\", DriveKind::RamDisk},
                 {u"H:\\", DriveKind::Unknown},   {u"I:\\", DriveKind::NoRoot}};
    return in;
}

}  // namespace

TEST(InstallerFolder, ProposalsPerDriveKindAdminAndPortable) {
    // Only C:, E:, F: and G: survive, each with a plain and a vendor subfolder. CdRom, Unknown and
    // NoRoot drives give no entry, and neither does A:.
    const std::vector<std::u16string> drives = {
        u"C:\\Mnemora", u"C:\\Tallowmere\\Mnemora", u"E:\\Mnemora", u"E:\\Tallowmere\\Mnemora",
        u"F:\\Mnemora", u"F:\\Tallowmere\\Mnemora", u"G:\\Mnemora", u"G:\\Tallowmere\\Mnemora"};
    const std::u16string appData = u"C:\\Users\\u\\AppData\\Roaming\\Mnemora";
    const std::u16string programs = u"C:\\Program Files\\Mnemora";
    // Admin adds the Program Files entry and selects it, unless portable is set as well. Portable
    // selects the first drive entry, which is index 1 for a normal user and index 2 for an admin,
    // because the Program Files entry then stands before the drives.
    struct Case {
        bool admin, portable;
        bool hasProgramFiles;
        std::u16string_view selected;
    } cases[] = {
        {false, false, false, appData},
        {true, false, true, programs},
        {false, true, false, u"C:\\Mnemora"},
        {true, true, true, u"C:\\Mnemora"},
    };
    for (const auto& c : cases) {
        const FolderProposals p = ProposeFolders(Inputs(c.admin, c.portable));
        std::vector<std::u16string> expected = {appData};
        if (c.hasProgramFiles) expected.push_back(programs);
        expected.insert(expected.end(), drives.begin(), drives.end());
        EXPECT_EQ(p.entries, expected) << c.admin << c.portable;
        // Stops the test on a negative index, since the cast to size_t below would turn it into a
        // huge one and read far outside the vector.
        ASSERT_GE(p.selected, 0);
        EXPECT_EQ(p.entries[static_cast<size_t>(p.selected)], c.selected) << c.admin << c.portable;
    }
    // An earlier installation comes last and is selected, portable or not.
    FolderProposalInputs in = Inputs(false, true);
    // The earlier folder lies on D:, a CdRom drive in Inputs that gets no proposals of its own.
    // The entry is taken from installedFolder and does not depend on the drive list.
    in.installedFolder = u"D:\\Old\\Mnemora";
    const FolderProposals p = ProposeFolders(in);
    EXPECT_EQ(p.entries.back(), u"D:\\Old\\Mnemora");
    EXPECT_EQ(p.selected, static_cast<int>(p.entries.size()) - 1);
    // Without a usable drive the portable installer keeps the first entry.
    in = Inputs(false, true);
    // B: is skipped just like A:, so no drive entry exists for the portable rule to select and the
    // index has to fall back to 0 instead of -1.
    in.drives = {{u"B:\\", DriveKind::Removable}};
    EXPECT_EQ(ProposeFolders(in).selected, 0);
}

// The title prefix ends in a space of its own. "(Admin)" goes between it and " - ", so without
// admin two spaces remain in front of the dash. A language header without a TAB gives an empty
// list entry.
TEST(InstallerTexts, TitleLanguageEntryAndOverwriteQuestion) {
    EXPECT_EQ(InstallerTitle(u"Micro Install ", true, u"Mnemora 1.06"), u"Micro Install (Admin) - Mnemora 1.06");
    EXPECT_EQ(InstallerTitle(u"Micro Install ", false, u"Mnemora 1.06"), u"Micro Install  - Mnemora 1.06");
    EXPECT_EQ(LanguageListEntry(u"English\tEnglisch", u" <===> "), u"English <===> Englisch");
    EXPECT_EQ(LanguageListEntry(u"x", u" <===> "), u"");
    // The path contains a backslash followed by n in "C:\new", which must survive, while the same
    // two characters in the template become a line feed. The escape therefore has to be replaced
    // before the path is put in. The note follows after a blank line.
    EXPECT_EQ(OverwriteQuestion(u"The \"%s\" already exists. \\n Overwrite existing file?", u"C:\\new\\Mnemora.exe",
                                u"INI stays"),
              u"The \"C:\\new\\Mnemora.exe\" already exists. \n Overwrite existing file?\n\nINI stays");
}

TEST(InstallerLayout, FilesAndShortcutsOfNormalAndPortableInstalls) {
    ShellFolders shell{u"C:\\U\\Desktop", u"C:\\U\\Programs", u"C:\\U\\Start Menu"};
    InstallChoices c;
    c.folder = u"C:\\inst dir\\Mnemora";
    c.appDataFolder = u"C:\\U\\AppData";
    c.desktopShortcut = true;
    c.startMenuShortcut = true;
    // With all choices on, every path is filled. The Programs link gets a subfolder named after
    // the product, the Start Menu link does not, and the uninstall link stays in the install
    // folder.
    InstallLayout l = MakeInstallLayout(u"Mnemora", c, shell);
    EXPECT_EQ(l.exe, u"C:\\inst dir\\Mnemora\\Mnemora.exe");
    EXPECT_EQ(l.record, u"C:\\inst dir\\Mnemora\\Mnemora_Uninstall.ini");
    EXPECT_EQ(l.settingsFile, u"C:\\U\\AppData\\Mnemora\\Mnemora.ini");
    EXPECT_EQ(l.desktopLink, u"C:\\U\\Desktop\\Mnemora.lnk");
    EXPECT_EQ(l.uninstallLink, u"C:\\inst dir\\Mnemora\\Mnemora_Uninstall.lnk");
    EXPECT_EQ(l.programsLink, u"C:\\U\\Programs\\Mnemora\\Mnemora.lnk");
    EXPECT_EQ(l.startMenuLink, u"C:\\U\\Start Menu\\Mnemora.lnk");

    // Reuses the same choices, so folder and appDataFolder carry over. Portable moves the settings
    // file from the application data folder to the one beside the program, and a shortcut that was
    // not chosen is an empty path, which a caller can test for.
    c.portable = true;
    c.desktopShortcut = false;
    c.startMenuShortcut = false;
    l = MakeInstallLayout(u"Mnemora", c, shell);
    EXPECT_EQ(l.settingsFile, u"C:\\inst dir\\Mnemora\\Mnemora.ini");
    EXPECT_TRUE(l.desktopLink.empty());
    EXPECT_TRUE(l.programsLink.empty());
    EXPECT_TRUE(l.startMenuLink.empty());
}

// Language 0 gives German whatever the clock says. For language 1 the bias decides, with both
// limits inclusive: -240 and 240 are still European, -241 and 241 are International. An Unknown or
// Failed answer is International even with bias 0, which would otherwise count as European.
TEST(UninstallRules, RegionalSiteByLanguageAndBias) {
    struct Case {
        int lang;
        TimeZoneAnswer answer;
        long bias;
        SiteVariant variant;
    } cases[] = {
        {1, TimeZoneAnswer::Standard, -241, SiteVariant::International},
        {1, TimeZoneAnswer::Standard, -240, SiteVariant::European},
        {1, TimeZoneAnswer::Daylight, 240, SiteVariant::European},
        {1, TimeZoneAnswer::Daylight, 241, SiteVariant::International},
        {1, TimeZoneAnswer::Standard, 0, SiteVariant::European},
        {1, TimeZoneAnswer::Unknown, 0, SiteVariant::International},
        {1, TimeZoneAnswer::Failed, 0, SiteVariant::International},
        {0, TimeZoneAnswer::Standard, 600, SiteVariant::German},
        {0, TimeZoneAnswer::Unknown, 0, SiteVariant::German},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RegionalSiteVariant(c.lang, c.answer, c.bias), c.variant) << c.lang << " " << c.bias;
    // The plain variant depends on the language index alone, so it needs no time zone query.
    EXPECT_EQ(PlainSiteVariant(0), SiteVariant::German);
    EXPECT_EQ(PlainSiteVariant(5), SiteVariant::International);
    EXPECT_EQ(UninstallPageAddress(u"https://x.example", u"Mnemora"), u"https://x.example?seite=Microsoft/Mnemora/Uninstall");
}

TEST(UninstallRules, UrlShortcutBytesAndCopyName) {
    const std::string b = UrlShortcutBytes(u"https://a.example/?q=1");
    const std::string text = "[InternetShortcut]\r\nURL=https://a.example/?q=1\r\n\r\n";
    // Byte-order mark of UTF-16 little endian. The loop then widens the ASCII text by putting a
    // zero byte after each character.
    std::string expected = "\xFF\xFE";
    for (char c : text) {
        expected += c;
        expected += '\0';
    }
    EXPECT_EQ(b, expected);
    // UTF-16LE, not the code page: a Cyrillic letter is two bytes, low first.
    const std::string cyr = UrlShortcutBytes(u"\u0436");
    // Two bytes of mark, then two bytes for each unit: 24 for the section line and "URL=", one for
    // the letter and four for the two line ends, 60 in total.
    ASSERT_EQ(cyr.size(), 2u + 2u * (24 + 1 + 4));
    // The letter starts at byte 50, behind the mark and 24 units (2 + 48). The explicit length of
    // 2 gives the expected string exactly the low and the high byte.
    EXPECT_EQ(cyr.substr(50, 2), std::string("\x36\x04", 2));
    // Both results must stay names that IsOwnLeftoverFile accepts, or a copy left behind would
    // block the removal of its folder.
    EXPECT_EQ(UninstallCopyName(u"Mnemora", true), u"Mnemora_Uninstall.exe");
    EXPECT_EQ(UninstallCopyName(u"Mnemora", false), u"Mnemora_away_with_it.exe");
}
