/*
 * Builds the export that goes to translators and measures how complete a loaded translation is.
 * The functions keep no state and touch no files: the export's text comes from the archive,
 * TranslationExportBytes turns it into file content, and writing is left to the caller. The report
 * compares English entries with test entries id by id, so a translation must be in the archive
 * before the report is built.
 */
#include "lang/translation.h"

#include "lang/lang_archive.h"

namespace {

std::u16string Decimal(int n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

// A null pointer and an empty string both count as "no text".
bool NonEmpty(const char16_t* s) { return s && *s; }

constexpr int kListedWithText = 9;
// The bare ids go twenty to a line: one endless line would make the report
// box wider than the screen and cut off its start.
constexpr int kIdsPerLine = 20;

}  // namespace

std::u16string TranslationFileName(std::u16string_view productVersion) {
    std::u16string name(productVersion);
    for (char16_t& c : name)
        if (c == u' ') c = u'_';
    return name + u"_translate.txt";
}

std::u16string TranslationExportText(const CLangArchive& archive) {
    const std::u16string product = archive.InfoText(kInfoProductVersion);
    const char16_t* header = archive.Header(CLangArchive::kEnglish);
    std::u16string text = u"\r\nPlease don't forget! Write in e-mail subject: Strings for: ";
    text += product;
    text += u" and Language Name i.e. : German / Deutsch \r\n\r\n";
    text += archive.InfoText(kInfoTranslatorRequest);
    text += u"\r\n\r\n##=";
    // Without a header the line stays a bare "##="; appending a null pointer would be undefined.
    if (header) text += header;
    text += u"\r\n\r\n\r\n";
    text += archive.RawEnglish();
    text += u"\r\n\r\n";
    return text;
}

std::vector<uint8_t> TranslationExportBytes(std::u16string_view text) {
    const size_t end = text.find(u'\0');
    if (end != std::u16string_view::npos) text = text.substr(0, end);
    std::vector<uint8_t> bytes{0xFF, 0xFE};
    bytes.reserve(2 + 2 * text.size());
    // Low byte first, whatever the machine's own byte order: U+20AC goes out as AC 20.
    for (char16_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    return bytes;
}

TranslationReport BuildTranslationReport(const CLangArchive& archive) {
    TranslationReport report;
    int total = 0, translated = 0;
    std::u16string list;
    for (int id = 0; id < CLangArchive::kCompletenessIds; ++id) {
        const char16_t* english = archive.Entry(CLangArchive::kEnglish, id);
        // Ids without English text stay out of both counts, so translating them cannot change the
        // percentage.
        if (!NonEmpty(english)) continue;
        ++total;
        if (NonEmpty(archive.TestEntry(id))) {
            ++translated;
            continue;
        }
        const int m = ++report.missing;
        if (m <= kListedWithText) {
            list += Decimal(id) + u"=" + english + u"\n";
            continue;
        }
        if (m == kListedWithText + 1) list += u"........\n";
        list += Decimal(id) + u",";
        // Breaks after m = 29, 49 and so on: 29 - 9 = 20 ids on the line.
        if ((m - kListedWithText) % kIdsPerLine == 0) list += u"\n";
    }
    // An empty English table leaves nothing to compare: shown as 0 %.
    report.percent = total ? static_cast<int>(static_cast<double>(translated) / total * 100.0) : 0;
    report.text = Decimal(report.percent) + u" %";
    if (report.missing) report.text += u"\n\nmiss:\n" + list;
    return report;
}
