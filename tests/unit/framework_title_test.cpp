#include <gtest/gtest.h>

#include <string>

#include "framework/title.h"

namespace {

std::string A(const std::u16string& s) { return std::string(s.begin(), s.end()); }

TEST(FrameworkTitle, ArchitectureAdminAndPortableMarkers) {
    struct Case {
        TitleFacts facts;
        const char* title;
    };
    const Case cases[] = {
        // 32-bit process on 32-bit Windows, normal user, installed: two spaces.
        {{false, false, false, false}, "Mnemora 1.06  (x32)"},
        {{true, false, true, true}, "Mnemora 1.06 Admin (x32)(wow64) Portable"},
        {{false, false, true, false}, "Mnemora 1.06  (x32)(wow64)"},
        // The 64-bit build names itself and never claims to run under WOW64.
        {{false, true, false, false}, "Mnemora 1.06  (x64)"},
        {{true, true, false, true}, "Mnemora 1.06 Admin (x64) Portable"},
        {{false, true, true, false}, "Mnemora 1.06  (x64)"},
    };
    for (const Case& c : cases) EXPECT_EQ(A(BuildWindowTitle(u"Mnemora 1.06", c.facts)), c.title);
}

}  // namespace
