/*
 * Finds a compressed text block between two marker lines in a program image, unpacks it and serves
 * its texts by language and number. LoadBlock and LoadText both end in Parse, which cuts the
 * UTF-16 buffer into sections and lines by writing zeros into it. The tables hold pointers into
 * that one buffer, not copies, so a new load invalidates the texts handed out before. Lookups go
 * from the current language to English to an empty string. Once a test translation is added, its
 * table answers the Text calls alone.
 */
#include "lang/lang_archive.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>

#include "lang/lzari.h"
#include "settings/ini_rules.h"

static_assert(std::endian::native == std::endian::little, "the archive text is UTF-16LE");

namespace {

// The framing lines, stored scrambled: each byte is XOR-ed with a key that
// changes per position. The key seed is read through a volatile so the
// compiler cannot fold the plain text back into the image.
constexpr uint8_t kSeed = 0xA7;
constexpr uint8_t Scramble(char c, size_t i) {
    // The key is the low byte of the seed plus 29 times the position: A7, C4, E1 for the first
    // three. XOR undoes itself, so Unscramble must use exactly this formula.
    return static_cast<uint8_t>(static_cast<uint8_t>(c) ^ static_cast<uint8_t>(kSeed + 29 * i));
}
template <size_t N>
struct Scrambled {
    uint8_t bytes[N - 1];
    constexpr Scrambled(const char (&s)[N]) : bytes{} {
        // The literal's terminating zero is left out, as it would never match inside the image.
        for (size_t i = 0; i + 1 < N; ++i) bytes[i] = Scramble(s[i], i);
    }
};
constexpr Scrambled kStart("\n<!- ------SDSGDGSDHREETETBCNMJUKR----------\n");
constexpr Scrambled kEnd("\n-------SDSGDGSDHREETETBCNMJUKR-------- -->\n");
volatile uint8_t g_seed = kSeed;

template <size_t N>
std::string Unscramble(const uint8_t (&bytes)[N]) {
    const uint8_t seed = g_seed;
    std::string s(N, '\0');
    for (size_t i = 0; i < N; ++i)
        s[i] = static_cast<char>(bytes[i] ^ static_cast<uint8_t>(seed + 29 * i));
    return s;
}

constexpr char16_t kEmpty[] = u"";
constexpr char16_t kEnglishName[] = u"English";

// Gives the offset of the first match, or SIZE_MAX when there is none.
size_t Find(const uint8_t* image, size_t size, const std::string& needle) {
    const auto* first = reinterpret_cast<const char*>(image);
    const auto* last = first + size;
    auto it = std::search(first, last, std::boyer_moore_horspool_searcher(needle.begin(), needle.end()));
    return it == last ? SIZE_MAX : static_cast<size_t>(it - first);
}

// Walks a zero-terminated section line by line, ending each line (and a CR
// before its LF) with a zero. For every line holding "=" calls
// take(id, text after the first "="). A last line without LF is left alone.
template <typename Take>
void SplitLines(char16_t* p, Take take) {
    // The section must end in a zero, which Parse provides. "12=a=b" with CR LF gives take(12,
    // "a=b"), since only the first "=" separates; an empty line is passed over.
    while (*p) {
        char16_t* lf = p;
        char16_t* eq = nullptr;
        for (; *lf && *lf != u'\n'; ++lf)
            if (!eq && *lf == u'=') eq = lf;
        if (!*lf) return;
        *lf = 0;
        if (lf > p && lf[-1] == u'\r') lf[-1] = 0;
        if (eq) take(ParseLeadingInt(std::u16string_view(p, static_cast<size_t>(eq - p))), eq + 1);
        p = lf + 1;
    }
}

// "\r" and "\n" become CR and LF, in place; anything else stays.
void ReplaceEscapes(char16_t* s) {
    // The write position never overtakes the read position, because an escape shrinks from two
    // units to one.
    char16_t* w = s;
    for (const char16_t* r = s; *r;) {
        if (r[0] == u'\\' && r[1] == u'r') {
            *w++ = u'\r';
            r += 2;
        } else if (r[0] == u'\\' && r[1] == u'n') {
            *w++ = u'\n';
            r += 2;
        } else {
            *w++ = *r++;
        }
    }
    *w = 0;
}

void ParseLanguageLines(char16_t* section, CLangTable& table) {
    SplitLines(section, [&](int id, char16_t* text) {
        if (id >= 0) table.Set(id, text);
    });
}

}  // namespace

void CLangTable::Set(int id, const char16_t* text) {
    // The cast turns a negative id into a large number, so it misses the array, and the test below
    // drops it. A repeated id replaces the earlier text and leaves the count unchanged.
    if (static_cast<unsigned>(id) < kDirectIds) {
        if (!direct_[id]) ++count_;
        direct_[id] = text;
    } else if (id >= 0) {
        auto [it, inserted] = other_.insert_or_assign(id, text);
        if (inserted) ++count_;
    }
}

CLangArchive::CLangArchive() : licence_{kEmpty, kEmpty}, langs_(kMaxLanguages) {
    // Empty strings instead of null pointers, so that Complete and callers of InfoText can read
    // them without a null test.
    info_.fill(kEmpty);
}

std::string CLangArchive::StartMarker() { return Unscramble(kStart.bytes); }
std::string CLangArchive::EndMarker() { return Unscramble(kEnd.bytes); }

bool CLangArchive::FindBlock(const uint8_t* image, size_t size, size_t* offset, size_t* length) {
    const std::string start = StartMarker(), end = EndMarker();
    const size_t s = Find(image, size, start);
    const size_t e = Find(image, size, end);
    // The end marker must start at or after the end of the start marker; directly after it is
    // allowed and gives a block of length 0.
    if (s == SIZE_MAX || e == SIZE_MAX || e < s + start.size()) return false;
    *offset = s + start.size();
    *length = e - *offset;
    return true;
}

bool CLangArchive::LoadBlock(const uint8_t* block, size_t size, uint32_t maxDeclaredSize) {
    if (size < 4) return false;
    uint32_t declared;
    // The first four bytes hold the text's size in bytes. They are copied out because the block
    // may lie at an unaligned address.
    std::memcpy(&declared, block, 4);
    // Checked before the allocation, so a damaged size cannot ask for a huge buffer; it also keeps
    // the decoder's limit within an int32_t.
    if (declared > std::min(maxDeclaredSize, kMaxDeclaredSize)) return false;
    // The decoder may run a last match past the declared size; 2 * S + 10
    // bytes leave room for it.
    const size_t capacityUnits = declared + 5;
    std::unique_ptr<char16_t[]> text(new (std::nothrow) char16_t[capacityUnits]());
    if (!text) return false;
    CLzariDecoder decoder;
    decoder.Decode(block, size, reinterpret_cast<uint8_t*>(text.get()), static_cast<int32_t>(2 * declared + 10));
    text_ = std::move(text);
    // An odd last byte is dropped: 101 bytes give 50 units.
    textUnits_ = declared / 2;
    text_[textUnits_] = 0;
    text_[textUnits_ + 1] = 0;
    return Parse();
}

bool CLangArchive::LoadText(const char16_t* units, size_t count) {
    // The two extra units are zeroed by the "()" and serve as the terminator.
    std::unique_ptr<char16_t[]> text(new (std::nothrow) char16_t[count + 2]());
    if (!text) return false;
    std::copy(units, units + count, text.get());
    text_ = std::move(text);
    textUnits_ = count;
    return Parse();
}

void CLangArchive::Clear() {
    // By now the old buffer has been replaced, so each pointer into it must go before the new
    // scan. Test translations have their own buffers and stay.
    licence_[0] = licence_[1] = kEmpty;
    languageCount_ = 0;
    for (auto& l : langs_) l = Language{};
    info_.fill(kEmpty);
    rawEnglish_.clear();
}

bool CLangArchive::Complete() const {
    // The loaders accept text of any shape, so this is where its content is judged. The size is
    // tested first because there is no buffer before a load; then the text must open with a byte
    // order mark.
    if (textUnits_ == 0 || text_[0] != 0xFEFF) return false;
    const bool info = std::any_of(info_.begin(), info_.end(), [](const char16_t* t) { return *t != 0; });
    return info && languageCount_ > kEnglish && !langs_[kEnglish].table.Empty();
}

bool CLangArchive::Parse() {
    Clear();

    char16_t* info = nullptr;
    {
        // Section scan. Starts are clamped to the text end so that a pair at
        // the very end cannot point past the terminator.
        char16_t* t = text_.get();
        const size_t n = textUnits_;
        auto at = [&](size_t i) { return t + std::min(i, n); };
        char16_t* licence[2] = {nullptr, nullptr};
        std::array<char16_t*, kMaxLanguages> sections{};
        int k = 0;
        for (size_t i = 0; i + 1 < n;) {
            if (t[i] != u'#' || t[i + 1] != u'#') {
                ++i;
                continue;
            }
            // Zeroing the first "#" ends the section before it, which SplitLines and the string
            // functions rely on.
            t[i] = 0;
            size_t next = i + 2;
            // k counts the "##" pairs: the first opens the info texts, the next two the licences
            // and each later one a language. Text starts four units on, past the pair and the two
            // units after it. Languages beyond kMaxLanguages are skipped.
            if (k == 0) {
                info = at(i + 4);
            } else if (k <= 2) {
                licence[k - 1] = at(i + 4);
            } else if (languageCount_ < kMaxLanguages) {
                Language& lang = langs_[languageCount_];
                char16_t*& section = sections[languageCount_];
                if (t[i + 2] == u'=') {
                    // With "##=" at 10 to 12 and the CR at 20, the header runs from 13 to 19 and
                    // the section starts at 21. The scan resumes there too, so a "##" within the
                    // header does not open a section.
                    size_t cr = i + 3;
                    while (cr < n && t[cr] != u'\r') ++cr;
                    if (cr < n) {
                        t[cr] = 0;
                        lang.header = t + i + 3;
                        section = t + cr + 1;
                        next = cr + 1;
                    } else {
                        // A header without a CR is not kept: the language still counts, with an
                        // empty section, and the scan ends.
                        section = t + n;
                        next = n;
                    }
                } else {
                    section = at(i + 4);
                }
                ++languageCount_;
            }
            ++k;
            i = next;
        }

        if (licence[0]) licence_[0] = licence[0];
        if (licence[1]) licence_[1] = licence[1];

        if (languageCount_ > kEnglish) {
            // The raw copy must be taken before the loop below, which writes zeros into the
            // section and would cut it after its first line.
            const char16_t* raw = sections[kEnglish];
            size_t len = std::char_traits<char16_t>::length(raw);
            rawEnglish_.assign(raw, std::min(len, kRawEnglishUnits - 1));
        }
        for (int c = 0; c < languageCount_; ++c) ParseLanguageLines(sections[c], langs_[c].table);
    }
    // Needs all tables filled, as each language is measured against English.
    ComputeCompleteness();

    if (info) {
        SplitLines(info, [&](int id, char16_t* text) {
            if (id < 0 || id >= kInfoTexts) return;
            // Done after the split into lines, so a line break made from an escape stays inside
            // its text.
            ReplaceEscapes(text);
            info_[id] = text;
        });
    }
    return true;
}

void CLangArchive::ComputeCompleteness() {
    const CLangTable& english = langs_[kEnglish].table;
    for (int c = 0; c < languageCount_; ++c) {
        int total = 0, translated = 0;
        for (int id = 0; id < kCompletenessIds; ++id) {
            const char16_t* e = english.Get(id);
            // Ids without an English text do not count either way. With three English texts and
            // two of them translated the result is 66, as the fraction is cut off, so 100 means
            // that nothing is lacking.
            if (!e || !*e) continue;
            ++total;
            const char16_t* t = langs_[c].table.Get(id);
            if (t && *t) ++translated;
        }
        langs_[c].completeness =
            total ? static_cast<int>(static_cast<double>(translated) / total * 100.0) : 0;
    }
}

const char16_t* CLangArchive::Text(int id) const {
    if (const CLangTable* test = testTable_.load(std::memory_order_acquire)) {
        if (const char16_t* t = test->Get(id)) return t;
        // Shared by all callers of a thread; holds the most recent placeholder.
        thread_local char16_t placeholder[24];
        // The longest id, -2147483648, has 11 characters; with "str:", "?" and the zero that makes
        // 17 of the placeholder's 24 units.
        char digits[16];
        int n = std::snprintf(digits, sizeof digits, "%d", id);
        char16_t* w = placeholder;
        for (char c : {'s', 't', 'r', ':'}) *w++ = static_cast<char16_t>(c);
        for (int i = 0; i < n; ++i) *w++ = static_cast<char16_t>(digits[i]);
        *w++ = u'?';
        *w = 0;
        return placeholder;
    }
    const int c = CurrentIndex();
    if (c >= 0 && c < languageCount_) {
        // Only a missing entry falls through to English; one that is present but empty is returned
        // as it is.
        if (const char16_t* t = langs_[c].table.Get(id)) return t;
    }
    const char16_t* e = langs_[kEnglish].table.Get(id);
    return e ? e : kEmpty;
}

const char16_t* CLangArchive::InfoText(int id) const {
    return static_cast<unsigned>(id) < kInfoTexts ? info_[id] : kEmpty;
}

const char16_t* CLangArchive::NativeName() const {
    const int c = CurrentIndex();
    // Slots past the loaded languages are within this limit but have no header, so they also end
    // in the English name.
    if (c < 0 || c >= kMaxLanguages) return kEnglishName;
    const char16_t* h = langs_[c].header;
    if (!h || !*h) return kEnglishName;
    // The native name follows the first tab; a header without a tab is returned whole.
    for (const char16_t* p = h; *p; ++p)
        if (*p == u'\t') return p + 1;
    return h;
}

const char16_t* CLangArchive::Header(int lang) const {
    return lang >= 0 && lang < kMaxLanguages ? langs_[lang].header : nullptr;
}

int CLangArchive::Completeness(int lang) const {
    return lang >= 0 && lang < kMaxLanguages ? langs_[lang].completeness : 0;
}

const char16_t* CLangArchive::Entry(int lang, int id) const {
    return lang >= 0 && lang < kMaxLanguages ? langs_[lang].table.Get(id) : nullptr;
}

void CLangArchive::AddTestTranslation(const std::u16string& text) {
    auto& owned = testTexts_.emplace_back(new char16_t[text.size() + 1]());
    std::copy(text.begin(), text.end(), owned.get());
    const CLangTable* previous = testTable_.load(std::memory_order_acquire);
    // A published table is not changed again: the new one starts as a copy of the last, so earlier
    // additions stay in force while other threads read the old one. testTables_ must keep its
    // elements in place as it grows, because testTable_ points at one.
    CLangTable& table = previous ? testTables_.emplace_back(*previous) : testTables_.emplace_back();
    ParseLanguageLines(owned.get(), table);
    // Published only after parsing; release here and acquire in the readers ensure that they see a
    // finished table.
    testTable_.store(&table, std::memory_order_release);
}

const char16_t* CLangArchive::TestEntry(int id) const {
    const CLangTable* test = testTable_.load(std::memory_order_acquire);
    // Null when the id is lacking, where Text would return a placeholder.
    return test ? test->Get(id) : nullptr;
}

CLangArchive& Lang() {
    // Created on first use, which the language makes safe between threads, and shared by all the
    // functions below.
    static CLangArchive archive;
    return archive;
}

const char16_t* LangText(int n) { return Lang().Text(n); }
const char16_t* AppInfoText(int n) { return Lang().InfoText(n); }
const char16_t* LangNativeName() { return Lang().NativeName(); }
int LangIndex() { return Lang().CurrentIndex(); }
void SetLangIndex(int index) { Lang().SetCurrentIndex(index); }
