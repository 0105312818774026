// mklangarc SRC_DIR OUT: packs SRC_DIR/*.txt (sorted by name) into the
// marker-framed language archive block that gets embedded into the exe.
#include "lang/lang_source.h"
#include "lang/lzari.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The exe holds these exactly once (the loader builds its own copies at run
// time), so they live in this host tool only.
const char kStartMarker[] = "\n<!- ------SDSGDGSDHREETETBCNMJUKR----------\n";
const char kEndMarker[] = "\n-------SDSGDGSDHREETETBCNMJUKR-------- -->\n";
// The minus 1 leaves out the terminating zero, which must not reach the archive; the writes below
// use the same lengths.
static_assert(sizeof kStartMarker - 1 == 45 && sizeof kEndMarker - 1 == 44);
constexpr size_t kFillerBytes = 4096;

int Fail(const std::string& message)
{
    std::fprintf(stderr, "mklangarc: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: mklangarc SRC_DIR OUT\n"
                   "packs every SRC_DIR/*.txt (UTF-8, sorted by file name) into the\n"
                   "compressed language archive block OUT\n",
                   stderr);
        return 2;
    }
    const fs::path srcDir = argv[1];
    const fs::path outPath = argv[2];

    std::error_code ec;
    std::vector<fs::path> paths;
    // Listing errors come back in ec instead of being thrown. A failed open or advance also ends
    // the loop, so ec is checked afterwards to tell an error from the normal end.
    for (fs::directory_iterator it(srcDir, ec), end; !ec && it != end; it.increment(ec)) {
        // The comparison is case-sensitive, so DE.TXT is skipped, and subdirectories are not
        // entered.
        if (it->path().extension() == ".txt" && it->is_regular_file(ec))
            paths.push_back(it->path());
    }
    if (ec)
        return Fail("cannot list " + srcDir.string() + ": " + ec.message());
    if (paths.empty())
        return Fail("no *.txt files in " + srcDir.string());
    // Directory order is unspecified; sorting makes the same input files give the same text order
    // on each run. Names compare by character code, so Z.txt comes before a.txt.
    std::sort(paths.begin(), paths.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });

    std::vector<LangSourceFile> files;
    for (const fs::path& p : paths) {
        LangSourceFile file;
        // Holds the path as listed, not just the file name, so that messages show where the file
        // lies.
        file.name = p.string();
        std::ifstream f(p, std::ios::binary);
        if (!f)
            return Fail("cannot read " + file.name);
        file.bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        if (f.bad())
            return Fail("cannot read " + file.name);
        files.push_back(std::move(file));
    }

    std::u16string text;
    std::string error;
    // On failure error carries the message, and OUT has not been touched yet.
    if (!BuildLangText(files, text, error))
        return Fail(error);

    // The encoder takes bytes, so the UTF-16 text is first laid out as a byte sequence. This is
    // also the text size printed at the end.
    const std::vector<uint8_t> raw = Utf16LeBytes(text);
    const std::vector<uint8_t> block = LzariEncode(raw.data(), raw.size());

    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    if (!out)
        return Fail("cannot write " + outPath.string());
    const std::string filler(kFillerBytes, ' ');
    // OUT is the start marker, the block, 4096 spaces and the end marker. A block of 10000 bytes
    // gives 45 + 10000 + 4096 + 44 = 14185 bytes.
    out.write(kStartMarker, sizeof kStartMarker - 1);
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
    out.write(filler.data(), static_cast<std::streamsize>(filler.size()));
    out.write(kEndMarker, sizeof kEndMarker - 1);
    out.close();
    // Stream errors stick, so this one test after close covers the four writes and the final
    // flush. The partial file is removed so that a later build step cannot embed it; passing ec
    // keeps a failed removal from throwing.
    if (out.fail()) {
        fs::remove(outPath, ec);
        return Fail("cannot write " + outPath.string());
    }
    std::printf("mklangarc: %zu files, %zu bytes of text -> %zu byte block\n", files.size(), raw.size(),
                block.size());
    return 0;
}
