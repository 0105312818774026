/*
 * Checks how a logon task is named, described and matched to a program file, and when the menu
 * offers it. The rules take and return plain strings and structures, so no task is registered by
 * running these tests.
 */
#include "settings/logon_task_rules.h"

#include <gtest/gtest.h>

TEST(LogonTaskRules, NameDefinitionAndOwnership) {
    // Backslashes and the other characters listed in the next case become underscores; in a task
    // path a backslash would separate folders.
    EXPECT_EQ(LogonTaskName(u"Mnemora", u"PC\\ann"), u"Mnemora (PC_ann)");
    EXPECT_EQ(LogonTaskName(u"Mnemora", u"a/b:c*d?e\"f<g>h|i"), u"Mnemora (a_b_c_d_e_f_g_h_i)");

    const LogonTaskDefinition d = MakeLogonTask(u"C:\\Program Files\\Mnemora\\Mnemora.exe", u"PC\\ann");
    EXPECT_EQ(d.path, u"\"C:\\Program Files\\Mnemora\\Mnemora.exe\"");
    EXPECT_EQ(d.arguments, u"-bg");
    EXPECT_EQ(d.workingFolder, u"C:\\Program Files\\Mnemora");
    EXPECT_EQ(d.userId, u"PC\\ann");
    EXPECT_TRUE(d.logonTrigger && d.highestRunLevel && d.interactiveToken && d.runsOnBatteries && d.noTimeLimit);
    // Quoted already: not quoted twice. A copy in a drive root keeps its "X:\".
    EXPECT_EQ(MakeLogonTask(u"\"D:\\Mnemora.exe\"", u"u").path, u"\"D:\\Mnemora.exe\"");
    EXPECT_EQ(MakeLogonTask(u"D:\\Mnemora.exe", u"u").workingFolder, u"D:\\");

    // Letter case, outer blanks and enclosing quotes are ignored on either side, but trailing
    // arguments prevent a match, and two empty paths do not match each other.
    EXPECT_TRUE(TaskStartsExe(u"\"C:\\A\\Mnemora.exe\"", u"c:\\a\\MNEMORA.exe"));
    EXPECT_TRUE(TaskStartsExe(u" C:\\A\\Mnemora.exe ", u"\"C:\\A\\Mnemora.exe\""));
    EXPECT_FALSE(TaskStartsExe(u"\"C:\\A\\Mnemora.exe\"", u"C:\\B\\Mnemora.exe"));
    EXPECT_FALSE(TaskStartsExe(u"\"C:\\A\\Mnemora.exe\" -x", u"C:\\A\\Mnemora.exe"));
    EXPECT_FALSE(TaskStartsExe(u"", u""));
}

#include "mainwnd/logon_task_menu.h"

TEST(LogonTaskMenu, OfferedWhenElevatedAfterASeparator) {
    const TextSource text = [](int id) -> const char16_t* { return id == kTextLogonTask ? u"As admin" : nullptr; };
    // Without elevation the separator is left out as well, so the menu gets no stray line.
    EXPECT_TRUE(LogonTaskMenuEntries(false, text).empty());
    const std::vector<MenuEntry> want = {MenuSeparator(), MenuCommand(46300, u"As admin")};
    EXPECT_EQ(LogonTaskMenuEntries(true, text), want);
}
