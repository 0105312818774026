// Arbitrary translation files through the decoder, the test-translation
// parser and the completeness report.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "lang/lang_archive.h"
#include "lang/translation.h"
#include "lang/translation_decode.h"

namespace {

const std::u16string kText =
    u"\uFEFF##\r\n19=P 1\r\n##\r\nL\r\n##\r\nL\r\n##=German\tDeutsch\r\n1=Eins\r\n"
    u"##=English\tEnglisch\r\n0=x\r\n1=one\r\n7=E&xit\r\n40=Tab\r\n255=last\r\n300=beyond\r\n##\r\n";

// Stands in for the code page: every byte one unit, as Latin-1.
std::u16string Latin1(const uint8_t* p, size_t n) { return std::u16string(p, p + n); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 16)) return 0;
    const std::vector<uint8_t> bytes(data, data + size);
    const std::u16string text = DecodeTranslationBytes(bytes, Latin1);

    // Text taken as UTF-8 must survive a round of its own validator.
    if (DetectTextEncoding(data, size) == TextEncoding::Utf8 && !IsValidUtf8(data, size)) std::abort();
    if (DetectTextEncoding(data, size) == TextEncoding::Utf16Le && text.size() != (size - 2) / 2) std::abort();

    CLangArchive archive;
    if (!archive.LoadText(kText.data(), kText.size())) std::abort();
    archive.AddTestTranslation(text);
    archive.AddTestTranslation(text);
    const TranslationReport r = BuildTranslationReport(archive);
    if (r.percent < 0 || r.percent > 100 || r.text.empty()) std::abort();
    volatile size_t sink = 0;
    for (int id = -1; id < 300; ++id) sink = sink + std::char_traits<char16_t>::length(archive.Text(id));
    return 0;
}
