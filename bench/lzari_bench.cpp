// Decode and encode speed of the LZARI codec on the reference vectors and on
// a language-archive-sized UTF-16 text. Prints figures only.
#include "lang/lang_source.h"
#include "lang/lzari.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

namespace {

// A file that cannot be opened comes back as an empty vector, with no error raised.
Bytes ReadFile(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Best of several timed batches, in seconds per call.
template <class F>
double TimeIt(F&& f)
{
    double best = 1e9;
    for (int batch = 0; batch < 5; ++batch) {
        int reps = 0;
        const auto t0 = Clock::now();
        double elapsed;
        // The body runs at least once, so reps is never zero below. A 20 ms call runs three times,
        // reaching about 60 ms, and the batch counts as 20 ms per call.
        do {
            f();
            ++reps;
            elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
        } while (elapsed < 0.05);
        best = std::min(best, elapsed / reps);
    }
    return best;
}

void Report(const char* name, const Bytes& raw, const Bytes& block)
{
    // The spare byte leaves room for output longer than raw, which then shows up as a mismatch,
    // and keeps the buffer non-empty when raw is empty.
    Bytes out(raw.size() + 1);
    CLzariDecoder dec;
    const double tDec = TimeIt([&] {
        dec.Decode(block.data(), block.size(), out.data(), static_cast<int32_t>(out.size()));
    });
    // The decoder still holds the count from the last timed call. Trimming to it makes the
    // comparison below check length as well as content.
    out.resize(dec.StoredCount());
    const bool ok = out == raw;
    const double tEnc = TimeIt([&] { (void)LzariEncode(raw.data(), raw.size()); });
    const double mb = static_cast<double>(raw.size()) / 1e6;
    std::printf("%-22s %9zu -> %8zu bytes  decode %9.3f ms %8.1f MB/s  encode %9.3f ms %8.1f MB/s  %s\n", name,
                raw.size(), block.size(), tDec * 1e3, tDec > 0 ? mb / tDec : 0.0, tEnc * 1e3,
                tEnc > 0 ? mb / tEnc : 0.0, ok ? "ok" : "MISMATCH");
}

// The archive text as packed from resources/lang (empty when absent).
std::u16string SourceText()
{
    const fs::path dir = fs::path(MNEMORA_SOURCE_DIR) / "resources" / "lang";
    std::vector<fs::path> paths;
    std::error_code ec;
    // With the error_code overloads a missing directory ends the loop instead of throwing, and the
    // list stays empty.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".txt")
            paths.push_back(it->path());
    // Directory order is unspecified; sorting gives BuildLangText the same file order on every
    // run.
    std::sort(paths.begin(), paths.end());
    std::vector<LangSourceFile> files;
    for (const fs::path& p : paths) {
        const Bytes b = ReadFile(p);
        files.push_back({p.filename().string(), std::string(b.begin(), b.end())});
    }
    std::u16string text;
    std::string error;
    if (files.empty() || !BuildLangText(files, text, error))
        text.clear();
    return text;
}

// About 70 KB of archive-shaped UTF-16 text: sections of numbered lines.
std::u16string GeneratedText()
{
    std::u16string text = u"\uFEFF##\r\n19=Mnemora 1.06\r\n";
    const char16_t* const words[] = {u"Memory ", u"optimization ", u"Start ", u"working set ", u"\u00FCber ",
                                     u"\uBA54\uBAA8\uB9AC ", u"free ", u"physical ", u"%s "};
    // The fixed seed yields the same text every run, so figures stay comparable. Unsigned
    // arithmetic wraps by definition, and the shift below skips the generator's low bits, which
    // repeat soonest.
    unsigned seed = 1;
    // Each char16_t is two bytes, so the limit is 35000 units. It is tested before each line, so
    // the text can run slightly past it.
    for (int lang = 0; text.size() * 2 < 70000; ++lang) {
        text += u"##=Language" + std::u16string(1, static_cast<char16_t>(u'A' + lang)) + u"\tOwn\r\n";
        for (int id = 1; id <= 170 && text.size() * 2 < 70000; ++id) {
            for (char c : std::to_string(id))
                text.push_back(static_cast<char16_t>(c));
            text += u"=";
            for (int w = 0; w < 4; ++w) {
                seed = seed * 1103515245u + 12345u;
                text += words[(seed >> 16) % std::size(words)];
            }
            text += u"\r\n";
        }
    }
    text += u"##\r\n\r\n";
    return text;
}

}  // namespace

int main()
{
    const fs::path vectors = fs::path(MNEMORA_SOURCE_DIR) / ".." / "shared" / "testdata" / "lzari";
    std::vector<fs::path> names;
    std::error_code ec;
    for (fs::directory_iterator it(vectors, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".lzari")
            names.push_back(it->path());
    std::sort(names.begin(), names.end());
    for (const fs::path& p : names) {
        // Each vector is a pair with one stem: x.lzari is the block and x.bin the expected output.
        // A missing .bin reads as empty, so a block that decodes to anything reports MISMATCH.
        fs::path bin = p;
        bin.replace_extension(".bin");
        Report(p.stem().string().c_str(), ReadFile(bin), ReadFile(p));
    }

    const Bytes generated = Utf16LeBytes(GeneratedText());
    // The block comes from our own encoder here, so "ok" means a full round trip rather than
    // agreement with a stored vector.
    Report("generated 70 KB text", generated, LzariEncode(generated.data(), generated.size()));
    const Bytes sources = Utf16LeBytes(SourceText());
    if (!sources.empty())
        Report("resources/lang text", sources, LzariEncode(sources.data(), sources.size()));
    return 0;
}
