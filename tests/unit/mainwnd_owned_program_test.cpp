/*
 * Checks how OwnedProgramPath turns a program name into a full path by asking a callback which
 * files exist. The callback receives only a path, so each case hands its files to Listed through
 * g_files. An empty result means that neither folder holds the program.
 */
#include <gtest/gtest.h>

#include "mainwnd/owned_program.h"

namespace {

std::u16string_view g_files[4];

bool Listed(std::u16string_view path) {
    for (std::u16string_view f : g_files)
        if (!f.empty() && f == path) return true;
    return false;
}

}  // namespace

TEST(OwnedProgram, SystemFolderThenAccessoriesAndNeverTheBareName) {
    const std::u16string_view sys = u"C:\\Windows\\system32", pf = u"C:\\Program Files";
    struct Case {
        std::u16string_view name;
        std::u16string_view files[3];
        std::u16string_view expected;
    } cases[] = {
        {u"notepad.exe", {u"C:\\Windows\\system32\\notepad.exe"}, u"C:\\Windows\\system32\\notepad.exe"},
        {u"wordpad.exe",
         {u"C:\\Program Files\\Windows NT\\Accessories\\wordpad.exe"},
         u"C:\\Program Files\\Windows NT\\Accessories\\wordpad.exe"},
        {u"wordpad.exe",
         {u"C:\\Windows\\system32\\wordpad.exe", u"C:\\Program Files\\Windows NT\\Accessories\\wordpad.exe"},
         u"C:\\Windows\\system32\\wordpad.exe"},
        // Gone from the system: a planted file in the current folder is never reached.
        {u"wordpad.exe", {u"wordpad.exe", u".\\wordpad.exe"}, u""},
        {u"wordpad.exe", {}, u""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // All three slots are written each time, so an unused one turns empty and drops what the
        // previous case left there.
        for (size_t k = 0; k < 3; ++k) g_files[k] = cases[i].files[k];
        EXPECT_EQ(OwnedProgramPath(cases[i].name, sys, pf, Listed), cases[i].expected) << "case " << i;
    }
    // With no folder given, even a listed bare name must not come back.
    g_files[0] = u"wordpad.exe";
    EXPECT_EQ(OwnedProgramPath(u"wordpad.exe", u"", u"", Listed), u"");
    EXPECT_EQ(OwnedProgramPath(u"wordpad.exe", sys, pf, nullptr), u"");
}
