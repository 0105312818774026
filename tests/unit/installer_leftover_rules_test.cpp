/*
 * Pins down two predicates that decide what may be deleted after an uninstall: one judges a file
 * by its name and the product name, the other a folder by name, link state, age, entries and a
 * recorded flag. The folder rows build on the file rule, because one entry that is not an own file
 * keeps the whole folder. Each test is a table that reports a failure by its row index.
 */
#include <gtest/gtest.h>

#include "installer/leftover_rules.h"

TEST(LeftoverRules, OwnFileNamesOnly) {
    struct Case {
        std::u16string_view name;
        bool own;
    } cases[] = {
        {u"Mnemora_away_with_it.exe", true},  {u"MNEMORA_UNINSTALL.EXE", true},
        {u"Mnemora_Autoupdate.exe", true},    {u"tallowmere_tmp_link.url", true},
        {u"Mnemora_selfdestruct.bat", true},  {u"a_b_c____x_.exe_selfdestruct.bat", true},
        {u"_selfdestruct.bat", false},        {u"a b_selfdestruct.bat", false},
        {u"x\u00fc_selfdestruct.bat", false}, {u"Other_Uninstall.exe", false},
        {u"Mnemora.exe", false},              {u"notes.txt", false},
        {u"Mnemora_Uninstall.exe.lnk", false}, {u"", false},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(IsOwnLeftoverFile(cases[i].name, u"Mnemora"), cases[i].own) << "case " << i;
    // With an empty product name the bare suffix would match as product plus "_Uninstall.exe", so
    // that input has to be refused.
    EXPECT_FALSE(IsOwnLeftoverFile(u"_Uninstall.exe", u""));
}

TEST(LeftoverRules, FolderGoesOnlyWhenOursStaleOrRecordedAndHoldingOnlyOurFiles) {
    const std::u16string_view name = u"Mnemora-0123456789abcdef01234567";
    const std::vector<LeftoverEntry> ours = {{u"Mnemora_Uninstall.exe", true}, {u"Mnemora_selfdestruct.bat", true}};
    // The age limit is exclusive: exactly kLeftoverAgeSeconds still counts as young, one second
    // more as old.
    const int64_t old = kLeftoverAgeSeconds + 1, young = kLeftoverAgeSeconds;
    struct Case {
        std::u16string_view folder;
        bool link;
        int64_t age;
        std::vector<LeftoverEntry> entries;
        // The recorded flag lifts only the age limit. A link, a foreign file, an own name whose
        // entry flag is false, uppercase hex digits, 23 digits instead of 24 or a lowercase
        // product prefix still refuse the folder.
        bool recorded, removable;
    } cases[] = {
        {name, false, old, ours, false, true},
        {name, false, old, {}, false, true},
        {name, false, young, ours, false, false},
        {name, false, young, ours, true, true},
        {name, true, old, ours, true, false},
        {name, false, old, {{u"Mnemora_Uninstall.exe", true}, {u"notes.txt", true}}, true, false},
        {name, false, old, {{u"Mnemora_Uninstall.exe", false}}, true, false},
        {u"Mnemora-0123456789ABCDEF01234567", false, old, ours, true, false},
        {u"Mnemora-0123456789abcdef0123456", false, old, ours, true, false},
        {u"mnemora-0123456789abcdef01234567", false, old, ours, true, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(IsRemovableLeftover(c.folder, c.link, c.age, c.entries, u"Mnemora", c.recorded), c.removable)
            << "case " << i;
    }
    EXPECT_TRUE(IsPrivateFolderName(name));
}
