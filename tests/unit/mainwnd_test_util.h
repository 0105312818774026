#pragma once
// The shipped English texts, packed from resources/lang the way the build
// does it, as a text source for the main window's core.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lang/lang_archive.h"
#include "lang_shipped_text.h"

namespace mainwnd_test {

inline CLangArchive& ShippedArchive() {
    static std::unique_ptr<CLangArchive> archive = [] {
        static const std::u16string text = ShippedText();
        auto a = std::make_unique<CLangArchive>();
        EXPECT_TRUE(a->LoadText(text.data(), text.size()));
        a->SetCurrentIndex(CLangArchive::kEnglish);
        return a;
    }();
    return *archive;
}

inline const char16_t* English(int id) { return ShippedArchive().Text(id); }

// A language whose every text is long: "<id>:" padded with letters to 30
// characters, so shortening rules and text ids both show.
inline const char16_t* LongTexts(int id) {
    static std::u16string slots[1024];
    if (id < 0 || id >= 1024) return u"";
    std::u16string& s = slots[id];
    if (s.empty()) {
        for (char c : std::to_string(id)) s += static_cast<char16_t>(c);
        s += u':';
        while (s.size() < 30) s += u'x';
    }
    return s.c_str();
}

}  // namespace mainwnd_test
