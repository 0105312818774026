#pragma once
// The window title: product and version, admin marker, architecture marker,
// portable marker.
#include <string>
#include <string_view>

struct TitleFacts {
    bool admin = false;      // the process runs with administrator rights
    bool process64 = false;  // this is the 64-bit build
    bool wow64 = false;      // a 32-bit process on 64-bit Windows
    bool portable = false;   // portable mode
};

// "<name> <Admin or nothing> <arch>[ Portable]". A 64-bit process reads
// "(x64)" and never "(wow64)"; a 32-bit one "(x32)", followed by "(wow64)" on
// 64-bit Windows.
std::u16string BuildWindowTitle(std::u16string_view nameAndVersion, const TitleFacts& facts);
