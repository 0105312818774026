#pragma once
// The multi-language text archive: marker framing, section scan, per-language
// tables and text lookup. Portable core; the loader that reads the running
// exe lives in lang_load_win.cpp.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// One language's id -> text table. Ids 0..255 (all the program uses) are a
// plain array slot; any other non-negative id goes to a side map. Texts point
// into storage owned by whoever filled the table.
class CLangTable {
public:
    static constexpr int kDirectIds = 256;

    const char16_t* Get(int id) const {
        if (static_cast<unsigned>(id) < kDirectIds) return direct_[id];
        if (id < 0 || other_.empty()) return nullptr;
        auto it = other_.find(id);
        return it == other_.end() ? nullptr : it->second;
    }
    void Set(int id, const char16_t* text);
    bool Empty() const { return count_ == 0; }

private:
    std::array<const char16_t*, kDirectIds> direct_{};
    std::unordered_map<int, const char16_t*> other_;
    size_t count_ = 0;
};

class CLangArchive {
public:
    static constexpr int kMaxLanguages = 64;
    static constexpr int kInfoTexts = 128;
    static constexpr size_t kRawEnglishUnits = 10048;  // buffer size, terminator included
    static constexpr int kGerman = 0;
    static constexpr int kEnglish = 1;
    static constexpr int kCompletenessIds = 256;
    // Largest declared text size accepted, 16 MiB of text (the shipped text is
    // well under 1 MiB): a damaged size is refused at once instead of
    // allocating and decoding gigabytes.
    static constexpr uint32_t kMaxDeclaredSize = 16u << 20;

    CLangArchive();
    CLangArchive(const CLangArchive&) = delete;
    CLangArchive& operator=(const CLangArchive&) = delete;

    // The two framing lines, assembled at run time so that the program image
    // holds them only once (inside the archive itself).
    static std::string StartMarker();
    static std::string EndMarker();

    // Finds the block between the first start marker and the first end marker
    // of a file image. False when either is missing or they are out of order.
    static bool FindBlock(const uint8_t* image, size_t size, size_t* offset, size_t* length);

    // Decodes a compressed block (4-byte declared size + coded stream) and
    // builds all tables. False when the block is too short to hold its size,
    // the declared size exceeds maxDeclaredSize (or kMaxDeclaredSize), or the
    // text cannot be allocated; a damaged stream still loads (see Complete).
    bool LoadBlock(const uint8_t* block, size_t size, uint32_t maxDeclaredSize = kMaxDeclaredSize);
    // Same from an already decoded UTF-16 text (byte-order mark first).
    bool LoadText(const char16_t* units, size_t count);
    // True when the loaded text has its byte-order mark, a language-independent
    // section with a text and an English section with a text. A damaged
    // stream decodes to text that lacks one of them; the program must not
    // start on such an archive.
    bool Complete() const;

    // Lookups; safe from any thread once loading is done.
    const char16_t* Text(int id) const;
    const char16_t* InfoText(int id) const;
    const char16_t* NativeName() const;

    int CurrentIndex() const { return current_.load(std::memory_order_relaxed); }
    void SetCurrentIndex(int index) { current_.store(index, std::memory_order_relaxed); }

    // Read access for the language menu and the translation tools.
    int LanguageCount() const { return languageCount_; }
    // Header "English name TAB own name", or nullptr when the language has none.
    const char16_t* Header(int lang) const;
    int Completeness(int lang) const;
    // Entry of one language's table, nullptr when absent.
    const char16_t* Entry(int lang, int id) const;
    // The English section as it stood before parsing (truncated to the buffer).
    const std::u16string& RawEnglish() const { return rawEnglish_; }
    const char16_t* EnglishLicence() const { return licence_[0]; }
    const char16_t* GermanLicence() const { return licence_[1]; }

    // Test translation: parses a translation file's text (numbered lines, as
    // in a language section) into the test table, where its ids replace
    // earlier ones, and switches test mode on for good. The text is kept.
    void AddTestTranslation(const std::u16string& text);
    bool TestMode() const { return testTable_.load(std::memory_order_acquire) != nullptr; }
    const char16_t* TestEntry(int id) const;

private:
    struct Language {
        const char16_t* header = nullptr;
        CLangTable table;
        int completeness = 0;
    };

    bool Parse();
    void Clear();
    void ScanSections();
    void ComputeCompleteness();

    std::unique_ptr<char16_t[]> text_;
    size_t textUnits_ = 0;
    const char16_t* licence_[2];
    int languageCount_ = 0;
    std::vector<Language> langs_;
    std::array<const char16_t*, kInfoTexts> info_;
    std::u16string rawEnglish_;
    std::atomic<int> current_{kEnglish};

    // Each loaded translation gets a new table (a copy of the previous one
    // plus its lines); readers on other threads never see a table being
    // filled. Texts and tables stay until the program ends.
    std::atomic<const CLangTable*> testTable_{nullptr};
    std::deque<CLangTable> testTables_;
    std::deque<std::unique_ptr<char16_t[]>> testTexts_;
};

// Process-wide archive.
CLangArchive& Lang();

// Text N in the current language (English fallback; empty when absent).
const char16_t* LangText(int n);
// Text N of the language-independent section (0 <= N < 128), empty when absent.
const char16_t* AppInfoText(int n);
// The current language's own name ("English" when unknown).
const char16_t* LangNativeName();
// Current language index of the process-wide archive.
int LangIndex();
void SetLangIndex(int index);
