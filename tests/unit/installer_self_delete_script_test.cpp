/*
 * Checks the text of a batch script that waits for a file to disappear, deletes further files and
 * finally removes itself and its folder. A plan goes in and the whole script comes out, or an
 * empty string if one path in the plan cannot be written into a script line. Each path field is
 * held to the same rule, because a wrong path here would delete something else.
 */
#include <gtest/gtest.h>

#include "installer/self_delete_script.h"

namespace {

// Smallest plan that gives a script: nothing further to delete and no folder to remove. Tests fill
// in the field they are about.
SelfDeleteScriptPlan Plan(std::u16string target) {
    SelfDeleteScriptPlan p;
    p.waitFor = std::move(target);
    p.script = u"C:\\T\\priv\\x_selfdestruct.bat";
    p.attempts = 30;
    return p;
}

}  // namespace

TEST(SelfDeleteScript, WholeScriptForAPlainCopy) {
    SelfDeleteScriptPlan p = Plan(u"C:\\T\\priv\\Mnemora_Uninstall.exe");
    p.thenDelete = {u"C:\\Users\\a b\\Mnemora.ini"};
    p.removeFolder = u"C:\\T\\priv";
    // The loop deletes, leaves once the file is gone and otherwise pauses about a second with
    // ping, up to 30 rounds. The last line does everything at once, because cmd reads a batch file
    // line by line and finds no next line after the script has deleted itself. It changes to the
    // parent first, since RD cannot remove the current directory.
    EXPECT_EQ(BuildSelfDeleteScript(p),
              u"@setlocal DisableDelayedExpansion\r\n"
              u"@echo off\r\n"
              u"set /a n=0\r\n"
              u":Repeat\r\n"
              u"DEL /F /Q \"C:\\T\\priv\\Mnemora_Uninstall.exe\" >NUL 2>&1\r\n"
              u"if not exist \"C:\\T\\priv\\Mnemora_Uninstall.exe\" goto Done\r\n"
              u"set /a n+=1\r\n"
              u"if %n% GEQ 30 goto Done\r\n"
              u"\"%SystemRoot%\\System32\\ping.exe\" -n 2 127.0.0.1 >NUL 2>&1\r\n"
              u"goto Repeat\r\n"
              u":Done\r\n"
              u"DEL /F /Q \"C:\\Users\\a b\\Mnemora.ini\" >NUL 2>&1\r\n"
              u"cd /d \"C:\\T\" & DEL /F /Q \"C:\\T\\priv\\x_selfdestruct.bat\" >NUL 2>&1 & RD \"C:\\T\\priv\" >NUL 2>&1\r\n");
}

TEST(SelfDeleteScript, ShellCharactersStayInsideQuotesAndPercentIsDoubled) {
    // Quotes keep "&" and "^" literal, but percent signs are expanded even inside quotes and have
    // to be doubled. The exclamation marks stay literal because the script turns delayed expansion
    // off.
    const std::u16string s = BuildSelfDeleteScript(Plan(u"C:\\a%b%c\\x & y ^z !w!\\M.exe"));
    EXPECT_NE(s.find(u"DEL /F /Q \"C:\\a%%b%%c\\x & y ^z !w!\\M.exe\""), std::u16string::npos);
    EXPECT_EQ(s.find(u"a%b"), std::u16string::npos);
}

TEST(SelfDeleteScript, RefusesPathsItCannotCarry) {
    // Relative and drive-relative paths depend on the current directory, a quote would end the
    // quoting, a wildcard would match other files, and a line break would start a command of its
    // own.
    const std::u16string bad[] = {u"M.exe", u"\\M.exe", u"C:M.exe", u"C:\\a\"b.exe", u"C:\\a?.exe",
                                  u"C:\\a*.exe", u"C:\\a|b.exe", u"C:\\a\r\nDEL x.exe", u""};
    for (const auto& path : bad) {
        EXPECT_TRUE(BuildSelfDeleteScript(Plan(path)).empty());
        // A good waitFor path does not make up for a bad one in thenDelete: the whole script is
        // refused, not just that line.
        SelfDeleteScriptPlan p = Plan(u"C:\\ok.exe");
        p.thenDelete = {path};
        EXPECT_TRUE(BuildSelfDeleteScript(p).empty());
    }
    EXPECT_FALSE(BuildSelfDeleteScript(Plan(u"\\\\server\\share\\M.exe")).empty());
    EXPECT_FALSE(BuildSelfDeleteScript(Plan(u"C:\\Программы\\M.exe")).empty());
}

TEST(SelfDeleteScript, RefusesFolderLikePathsEverywhereInThePlan) {
    // "DEL /F /Q" on any of these empties a folder; "RD" on a root or ".." goes above ours.
    struct Case {
        std::u16string_view path;
        bool safe;
    } cases[] = {
        {u"C:\\", false},
        {u"C:\\dir\\", false},
        {u"C:\\dir\\.", false},
        {u"C:\\dir\\..", false},
        {u"C:\\dir\\..\\M.exe", false},
        {u"C:\\dir\\.\\M.exe", false},
        {u"C:\\dir\\... ", false},
        {u"C:\\dir\\M.exe.", false},
        {u"C:\\dir\\\\M.exe", false},
        {u"C:\\dir/../M.exe", false},
        {u"\\\\server\\share", false},
        {u"\\\\server\\share\\", false},
        {u"\\\\server\\", false},
        {u"\\\\.\\C:\\M.exe", false},
        {u"\\\\\\share\\M.exe", false},
        {u"C:\\dir\\M.exe", true},
        {u"C:\\dir\\.hidden\\a..b.exe", true},
        {u"\\\\server\\share\\M.exe", true},
        {u"\\\\server\\share\\dir\\M.exe", true},
    };
    // Each path is put into all four fields in turn and must get the same verdict as from
    // IsScriptSafePath. Windows drops trailing dots and spaces from a name, so "... " and "M.exe."
    // do not name what they seem to. Dots inside a name, as in "a..b.exe", are fine, and a UNC
    // path needs a name behind the share.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::u16string path(cases[i].path);
        EXPECT_EQ(IsScriptSafePath(path), cases[i].safe) << "case " << i;
        SelfDeleteScriptPlan wait = Plan(path);
        SelfDeleteScriptPlan then = Plan(u"C:\\ok\\M.exe");
        then.thenDelete = {path};
        SelfDeleteScriptPlan folder = Plan(u"C:\\ok\\M.exe");
        folder.removeFolder = path;
        SelfDeleteScriptPlan script = Plan(u"C:\\ok\\M.exe");
        script.script = path;
        for (const SelfDeleteScriptPlan* p : {&wait, &then, &folder, &script})
            EXPECT_EQ(BuildSelfDeleteScript(*p).empty(), !cases[i].safe) << "case " << i;
    }
}

TEST(SelfDeleteScript, RetryLoopIsBounded) {
    SelfDeleteScriptPlan p = Plan(u"C:\\M.exe");
    // Zero is raised to one. The counter is 1 after the first failed delete, so "GEQ 1" leaves
    // without a pause.
    p.attempts = 0;
    EXPECT_NE(BuildSelfDeleteScript(p).find(u"if %n% GEQ 1 goto Done"), std::u16string::npos);
    p.attempts = 120;
    EXPECT_NE(BuildSelfDeleteScript(p).find(u"if %n% GEQ 120 goto Done"), std::u16string::npos);
}

TEST(SelfDeleteScript, NameKeepsOnlyCharactersCmdNeverReinterprets) {
    EXPECT_EQ(SelfDeleteScriptName(u"Mnemora.exe"), u"Mnemora.exe_selfdestruct.bat");
    // Each refused character becomes one underscore, so space, "&", space and "(" give four in a
    // row. The leftover rules accept exactly this name as one of their own.
    EXPECT_EQ(SelfDeleteScriptName(u"a%b%c & (x).exe"), u"a_b_c____x_.exe_selfdestruct.bat");
    EXPECT_EQ(SelfDeleteScriptName(u"Ж.exe"), u"_.exe_selfdestruct.bat");
}
