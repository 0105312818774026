#pragma once
// The translator's round trip without the file system: the export file's
// name and bytes, and the completeness report of a loaded translation.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CLangArchive;

inline constexpr int kInfoProductVersion = 19;
inline constexpr int kInfoTranslatorRequest = 25;
inline constexpr char16_t kTranslateCaption[] = u"Translate";

// Product name and version with every space turned into "_", then
// "_translate.txt": "Mnemora_1.06_translate.txt".
std::u16string TranslationFileName(std::u16string_view productVersion);

// The export's text: the e-mail subject line, the request to translators,
// the English header and the English section as the archive holds it.
std::u16string TranslationExportText(const CLangArchive& archive);

// The export file's bytes: FF FE, then the text in UTF-16LE up to its first
// zero character.
std::vector<uint8_t> TranslationExportBytes(std::u16string_view text);

struct TranslationReport {
    int percent = 0;
    int missing = 0;
    std::u16string text;  // what the report box shows
};

// Completeness of the archive's test translation against English over the
// ids 0..255: "N %", and when texts are missing "\n\nmiss:\n" with the first
// nine as "id=English text" lines, a line of dots and the rest as "id,",
// twenty to a line.
TranslationReport BuildTranslationReport(const CLangArchive& archive);
