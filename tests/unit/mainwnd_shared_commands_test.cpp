/*
 * Pins the data behind the main window's shared commands: the action and program of an id, the web
 * address of a page in a language, and the about and mail texts. The texts come from one archive,
 * built on first use and read through Info and English. Some expectations are built from that
 * archive and others are written out, so both the joining rules and the shipped wording are held.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "lang/lang_archive.h"
#include "mainwnd/info_texts.h"
#include "mainwnd/shared_command_table.h"
#include "mainwnd/web_pages.h"
#include "mainwnd_test_util.h"

using mainwnd_test::English;
using mainwnd_test::ShippedArchive;

namespace {

// A plain function, so that WebPageAddress can take it as its text source; it reads InfoText,
// where English reads Text.
const char16_t* Info(int id) { return ShippedArchive().InfoText(id); }

// Null becomes an empty string, because building a std::u16string from a null pointer is
// undefined; null and empty parameters then compare alike.
std::u16string Str(const char16_t* s) { return s ? s : u""; }

TEST(SharedCommandTable, ToolsCarryTheirProgramsAndOnlyWholeCommandsMatch) {
    struct Case {
        unsigned id;
        SharedAction action;
        std::u16string file, parameters;
    } cases[] = {
        {44965, SharedAction::LaunchTool, u"mdsched.exe", u""},
        {44951, SharedAction::LaunchTool, u"compmgmt.msc", u""},
        {44966, SharedAction::LaunchTool, u"perfmon.exe", u""},
        {44967, SharedAction::LaunchTool, u"resmon.exe", u""},
        {44954, SharedAction::LaunchTool, u"taskmgr.exe", u""},
        {44955, SharedAction::OpenProgram, u"rundll32.exe", u"shell32.dll,Control_RunDLL sysdm.cpl,,3"},
        {44956, SharedAction::LaunchTool, u"msinfo32.exe", u""},
        {44957, SharedAction::LaunchTool, u"msconfig.exe", u"-2"},
        {44958, SharedAction::ElevatedShellTool, u"mrt.exe", u""},
        {44933, SharedAction::OpenOwnedProgram, u"notepad.exe", u""},
        {44934, SharedAction::OpenOwnedProgram, u"wordpad.exe", u""},
    };
    for (const Case& c : cases) {
        const SharedCommand* cmd = FindSharedCommand(c.id);
        ASSERT_NE(cmd, nullptr) << c.id;
        EXPECT_EQ(cmd->action, c.action) << c.id;
        EXPECT_EQ(Str(cmd->file), c.file) << c.id;
        EXPECT_EQ(Str(cmd->parameters), c.parameters) << c.id;
        // A notification code, or bits above the low word, is not the command.
        EXPECT_EQ(FindSharedCommand(c.id | (1u << 16)), nullptr) << c.id;
        // Narrowed to 32 bits, 44965 with bit 32 set would be 44965 again and match, so the lookup
        // has to compare the full width.
        EXPECT_EQ(FindSharedCommand(uint64_t{c.id} | (uint64_t{1} << 32)), nullptr) << c.id;
    }
    // The framework's own commands (exit, bring to front, zoom, the language
    // menu) and the main window's own stay with them.
    for (unsigned id : {32916u, 32921u, 33335u, 33336u, 33000u, 33100u, 33101u, 33200u, 1130u, 0u})
        EXPECT_EQ(FindSharedCommand(id), nullptr) << id;
}

TEST(SharedCommandTable, EveryIdOnceAndEachPageCommandOpensItsPage) {
    std::set<unsigned> seen;
    for (const SharedCommand& c : SharedCommands()) EXPECT_TRUE(seen.insert(c.id).second) << "twice: " << c.id;
    struct Case {
        unsigned id;
        SharedAction action;
    } actions[] = {
        {33202, SharedAction::RunAsAdmin},       {32915, SharedAction::ShowAbout},
        {32817, SharedAction::RecommendByMail},  {32818, SharedAction::MailProgram},
        {33205, SharedAction::OpenExeFolder},    {33208, SharedAction::OpenSettingsFolder},
        {33209, SharedAction::OpenSettingsFile}, {32905, SharedAction::AlwaysOnTop},
        {1100, SharedAction::Autostart},         {33203, SharedAction::UninstallElevated},
        {33204, SharedAction::UninstallRegistered}, {44993, SharedAction::Uninstall},
        {44992, SharedAction::Autoupdate},
    };
    for (const Case& c : actions) {
        ASSERT_NE(FindSharedCommand(c.id), nullptr) << c.id;
        EXPECT_EQ(FindSharedCommand(c.id)->action, c.action) << c.id;
    }
    const std::pair<unsigned, WebPage> pages[] = {
        {33206, WebPage::Faq}, {32821, WebPage::ProgramPage}, {1031, WebPage::ProgramPage},
        {32913, WebPage::History}, {32914, WebPage::Donation}};
    // These rows share one action, so only the page field tells where a command leads; 32821 and
    // 1031 lead to the same page.
    for (const auto& [id, page] : pages) {
        ASSERT_NE(FindSharedCommand(id), nullptr) << id;
        EXPECT_EQ(FindSharedCommand(id)->action, SharedAction::OpenWebPage) << id;
        EXPECT_EQ(FindSharedCommand(id)->page, page) << id;
    }
}

TEST(WebPages, GermanUsesTheFirstAddressOfEachPairEveryOtherLanguageTheSecond) {
    const std::u16string de = Str(Info(20)), intl = Str(Info(21));
    const std::u16string pageDe = Str(Info(23)), pageIntl = Str(Info(24));
    ASSERT_FALSE(de.empty());
    // Were the two addresses equal, the cases below could not show which one a language picks.
    ASSERT_NE(de, intl);
    // Language 0 takes the first address of a pair; 1 and 5 both take the second, so the language
    // is not an index into the pair.
    struct Case {
        WebPage page;
        int language;
        std::u16string address;
    } cases[] = {
        {WebPage::Faq, 0, de + u"?seite=faq-Mnemora"},
        {WebPage::Faq, 1, intl + u"?seite=faq-Mnemora"},
        {WebPage::Faq, 5, intl + u"?seite=faq-Mnemora"},
        {WebPage::Donation, 0, de + u"/?seite=paypal&Program=Mnemora"},
        {WebPage::Donation, 1, intl + u"/?seite=paypal&Program=Mnemora"},
        {WebPage::ProgramPage, 0, pageDe},
        {WebPage::ProgramPage, 1, pageIntl},
        {WebPage::History, 0, pageDe + u"/History"},
        {WebPage::History, 1, pageIntl + u"/History"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebPageAddress(c.page, c.language, Info, u"Mnemora"), c.address)
            << static_cast<int>(c.page) << " language " << c.language;
    // The rows above take their expectation from the archive the code reads, so a wrong text there
    // would pass; this literal pins it.
    EXPECT_EQ(std::u16string(u"https://www.tallowmere.example?seite=faq-Mnemora"),
              WebPageAddress(WebPage::Faq, 1, Info, u"Mnemora"));
}

TEST(InfoTexts, AboutJoinsSloganDescriptionAndOptionLines) {
    const std::u16string about = AboutText(English);
    const std::u16string expected = Str(English(91)) + u"\r\n\r\n" + Str(English(92)) + u"\r\n\r\n\r\n" +
                                    u"Mnemora.exe Command-Line Options:\r\n-bg\t(Start To-Tray)\r\n" +
                                    u"hide\t(Start Hidden)\r\n-ini://path-toini/xxx.ini\r\n";
    EXPECT_EQ(about, expected);
    // rfind with position 0 looks only at the start, so this is a prefix test on the written-out
    // wording.
    EXPECT_EQ(about.rfind(u"Optimize RAM and reclaim free memory!\r\n\r\nMnemora is a small", 0), 0u);
}

TEST(InfoTexts, MailPlaceholdersAndEscapes) {
    EXPECT_EQ(MailSubject(u"#AP# and #AP#", u"Mnemora"), u"Mnemora and Mnemora");
    // Escapes arrive as a backslash and a letter and become real line breaks; the two backslashes
    // before x stay as they are.
    EXPECT_EQ(MailBody(u"Hi\\r\\nget #AP#: #IN# or #DL#\\n\\\\x", u"Mnemora", u"https://p"),
              u"Hi\r\nget Mnemora: https://p or https://p\n\\\\x");
    // A name that itself looks like a placeholder is not replaced again.
    EXPECT_EQ(MailSubject(u"#AP#", u"#AP#x"), u"#AP#x");
    // The search must go on behind the inserted text: each of the three letters becomes two,
    // giving six, while rescanning would find a new match forever.
    EXPECT_EQ(ReplaceEvery(u"aaa", u"a", u"aa"), u"aaaaaa");
    // The shipped English body: line breaks, no placeholder left.
    const std::u16string body = MailBody(English(241), u"Mnemora", u"https://page");
    EXPECT_NE(body.find(u"\r\n"), std::u16string::npos);
    EXPECT_NE(body.find(u"https://page"), std::u16string::npos);
    // The last two markers are a backslash and a letter, so they find escapes left unconverted.
    for (const char16_t* marker : {u"#AP#", u"#IN#", u"#DL#", u"\\r", u"\\n"})
        EXPECT_EQ(body.find(marker), std::u16string::npos);
}

}  // namespace
