/*
 * Pins down how a program path is written into a command string and read back out of it.
 * RunValueData quotes the path, CommandProgramPath recovers it from quoted and unquoted commands,
 * and CommandNamesProgram combines that with the loose comparison of SameFilePath. An optional
 * file test settles where an unquoted path with blanks ends.
 */
#include <gtest/gtest.h>

#include "settings/run_value.h"

TEST(RunValue, DataQuotesThePathAndAddsTheTrayToken) {
    EXPECT_EQ(RunValueData(u"C:\\Tools\\Mnemora.exe"), u"\"C:\\Tools\\Mnemora.exe\" -bg");
    EXPECT_EQ(RunValueData(u"C:\\dir with space\\M.exe"), u"\"C:\\dir with space\\M.exe\" -bg");
}

TEST(RunValue, ProgramPathOfQuotedAndOlderUnquotedCommands) {
    struct Case {
        std::u16string_view command, path;
    } cases[] = {
        {u"\"C:\\a b\\Mnemora.exe\" -bg", u"C:\\a b\\Mnemora.exe"},
        {u"  \"C:\\a b\\Mnemora.exe\"", u"C:\\a b\\Mnemora.exe"},
        {u"\"C:\\unterminated", u"C:\\unterminated"},
        {u"C:\\a b\\Mnemora.exe -?uninstall", u"C:\\a b\\Mnemora.exe"},
        {u"C:\\Tools\\M.EXE", u"C:\\Tools\\M.EXE"},
        {u"C:\\x.exe.dir\\M.exe -bg", u"C:\\x.exe.dir\\M.exe"},
        {u"C:\\no program here ", u"C:\\no program here"},
        {u"", u""},
    };
    // The cases carry no names, so the index tells which one failed.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(CommandProgramPath(cases[i].command), cases[i].path) << "case " << i;
}

namespace {

// The files a test's "disk" holds.
bool ListedFile(std::u16string_view path) {
    // The comparison is exact, case included. The second path holds the switch text inside a
    // folder name: cutting at the first switch would give D:\Tools\M.exe, which is not listed.
    for (std::u16string_view f : {u"C:\\x.exe y\\Mnemora.exe", u"D:\\Tools\\M.exe -?uninstall\\M.exe"})
        if (f == path) return true;
    return false;
}

}  // namespace

// The switch is matched in either case and blanks around the path are dropped. With nothing before
// the switch, as in the last case, the trimmed command itself comes back.
TEST(RunValue, UnquotedUninstallCommandTakesTheTextBeforeTheLastSwitchWhenThatIsAFile) {
    struct Case {
        std::u16string_view command, path;
    } cases[] = {
        // The folder's ".exe" no longer cuts the path short.
        {u"C:\\x.exe y\\Mnemora.exe -?uninstall", u"C:\\x.exe y\\Mnemora.exe"},
        {u"  C:\\x.exe y\\Mnemora.exe  -?UNINSTALL ", u"C:\\x.exe y\\Mnemora.exe"},
        // The last switch, not the first.
        {u"D:\\Tools\\M.exe -?uninstall\\M.exe -?uninstall", u"D:\\Tools\\M.exe -?uninstall\\M.exe"},
        // No such file: today's rule.
        {u"C:\\x.exe z\\Mnemora.exe -?uninstall", u"C:\\x.exe"},
        {u"C:\\a b\\Mnemora.exe -?uninstall", u"C:\\a b\\Mnemora.exe"},
        // "-?uninstallx" is another word; a quoted command is read as before.
        {u"C:\\x.exe y\\Mnemora.exe -?uninstallx", u"C:\\x.exe"},
        {u"\"C:\\x.exe y\\Mnemora.exe\" -?uninstall", u"C:\\x.exe y\\Mnemora.exe"},
        {u" -?uninstall", u"-?uninstall"},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(CommandProgramPath(cases[i].command, ListedFile), cases[i].path) << "case " << i;
    // Without a file test the older rule alone applies.
    EXPECT_EQ(CommandProgramPath(u"C:\\x.exe y\\Mnemora.exe -?uninstall"), u"C:\\x.exe");
    // ListedFile must be asked with the command's own spelling, or it would find nothing; case is
    // ignored only in the comparison afterwards.
    EXPECT_TRUE(CommandNamesProgram(u"C:\\x.exe y\\Mnemora.exe -?uninstall", u"c:\\X.EXE y\\mnemora.exe", ListedFile));
}

TEST(RunValue, SamePathIgnoresAsciiCaseAndSlashDirectionOnly) {
    EXPECT_TRUE(SameFilePath(u"C:\\Tools\\Mnemora.exe", u"c:/tools/MNEMORA.EXE"));
    // One path is a prefix of the other, so the lengths must count, too.
    EXPECT_FALSE(SameFilePath(u"C:\\Tools\\Mnemora.exe", u"C:\\Tools\\Mnemora.ex"));
    EXPECT_FALSE(SameFilePath(u"C:\\Tools\\Mnemora1.exe", u"C:\\Tools\\Mnemora2.exe"));
    EXPECT_TRUE(CommandNamesProgram(u"\"C:\\A B\\M.exe\" -bg", u"c:\\a b\\m.exe"));
    EXPECT_FALSE(CommandNamesProgram(u"\"C:\\Other\\M.exe\" -bg", u"C:\\A B\\M.exe"));
}
