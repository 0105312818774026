#pragma once
// The shipped English texts, packed from resources/lang the way the build
// does it, as a text source for the main window's core.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lang/lang_archive.h"
#include "lang/lang_source.h"

namespace mainwnd_test {

inline CLangArchive& ShippedArchive() {
    static std::unique_ptr<CLangArchive> archive = [] {
        namespace fs = std::filesystem;
        std::vector<fs::path> paths;
        for (const auto& e : fs::directory_iterator(fs::path(MNEMORA_SOURCE_DIR) / "resources" / "lang"))
            if (e.path().extension() == ".txt") paths.push_back(e.path());
        std::sort(paths.begin(), paths.end());
        std::vector<LangSourceFile> files;
        for (const auto& p : paths) {
            std::ifstream in(p, std::ios::binary);
            std::ostringstream s;
            s << in.rdbuf();
            files.push_back({p.filename().string(), s.str()});
        }
        std::u16string text;
        std::string error;
        EXPECT_TRUE(BuildLangText(files, text, error)) << error;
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
