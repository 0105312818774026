// Arbitrary file images through the framing search, the decode and the
// parsers; then every lookup path over the resulting tables.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lang/lang_archive.h"

namespace {

// Keeps one run short: the decode always runs to the declared size. Sizes
// between this and the program's own cap are skipped; sizes above the cap go
// through the program's path, which must refuse them before decoding.
constexpr uint32_t kMaxDeclared = 1 << 19;
static_assert(kMaxDeclared < CLangArchive::kMaxDeclaredSize);

// Loads a block the way the program does (its own cap), unless decoding it
// would take too long for one run. False when it was not loaded.
bool LoadLikeTheProgram(CLangArchive& a, const uint8_t* block, size_t size) {
    if (size < 4) return a.LoadBlock(block, size);
    uint32_t declared;
    std::memcpy(&declared, block, 4);
    if (declared > CLangArchive::kMaxDeclaredSize) {
        if (a.LoadBlock(block, size)) __builtin_trap();  // refused at once, nothing decoded
        return false;
    }
    if (declared > kMaxDeclared) return false;
    return a.LoadBlock(block, size);
}

void Exercise(CLangArchive& a) {
    volatile size_t sink = 0;
    for (int lang = -1; lang <= a.LanguageCount(); ++lang) {
        a.SetCurrentIndex(lang);
        for (int id = -2; id < 300; ++id) {
            const char16_t* t = a.Text(id);
            sink = sink + std::char_traits<char16_t>::length(t);
        }
        sink = sink + std::char_traits<char16_t>::length(a.NativeName());
        if (const char16_t* h = a.Header(lang)) sink = sink + std::char_traits<char16_t>::length(h);
        sink = sink + static_cast<size_t>(a.Completeness(lang));
    }
    for (int id = -1; id <= CLangArchive::kInfoTexts; ++id)
        sink = sink + std::char_traits<char16_t>::length(a.InfoText(id));
    sink = sink + a.RawEnglish().size() + std::char_traits<char16_t>::length(a.EnglishLicence()) +
           std::char_traits<char16_t>::length(a.GermanLicence());
    // The program refuses an archive that is not complete; a complete one
    // has English texts to fall back to.
    if (a.Complete() && a.LanguageCount() <= CLangArchive::kEnglish) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;

    // The first byte picks the path: a framed image, a bare block, or
    // already decoded text (which reaches the parsers with any content).
    if (size == 0) return 0;
    const uint8_t mode = data[0] % 3;
    ++data;
    --size;

    auto a = std::make_unique<CLangArchive>();
    if (mode == 0) {
        size_t offset = 0, length = 0;
        if (!CLangArchive::FindBlock(data, size, &offset, &length)) return 0;
        if (offset + length > size) __builtin_trap();
        if (!LoadLikeTheProgram(*a, data + offset, length)) return 0;
    } else if (mode == 1) {
        if (!LoadLikeTheProgram(*a, data, size)) return 0;
    } else {
        std::vector<char16_t> units(size / 2);
        if (!units.empty()) std::memcpy(units.data(), data, units.size() * 2);
        if (!a->LoadText(units.data(), units.size())) return 0;
    }
    Exercise(*a);

    // A translation file made of the same bytes.
    std::u16string test(size / 2, u'\0');
    if (!test.empty()) std::memcpy(test.data(), data, test.size() * 2);
    a->AddTestTranslation(test);
    Exercise(*a);
    return 0;
}
