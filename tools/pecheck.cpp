// pecheck: checks a built Windows executable before it ships.
//   pecheck [--list] [--no-markers] FILE.exe
// Fails unless every DLL the file imports (normal and delay-loaded) is one of
// Windows' own system DLLs, and unless the language archive's start and end
// marker each occur exactly once in the file. --list only prints the
// imported DLL names, one per line, lower case. Exit codes: 0 passed,
// 1 check failed, 2 unreadable or malformed file, 3 usage.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// DLLs that every Windows installation carries. Anything else (the compiler's
// runtime DLLs above all) would have to ship beside the exe, which it must not.
const char* const kSystemDlls[] = {
    "kernel32.dll", "kernelbase.dll", "ntdll.dll",    "user32.dll",   "gdi32.dll",
    "comctl32.dll", "comdlg32.dll",   "advapi32.dll", "shell32.dll",  "shlwapi.dll",
    "ole32.dll",    "oleaut32.dll",   "psapi.dll",    "version.dll",  "msvcrt.dll",
    "ucrtbase.dll", "uxtheme.dll",    "gdiplus.dll",  "ws2_32.dll",   "winmm.dll",
    "imm32.dll",    "mpr.dll",        "crypt32.dll",  "bcrypt.dll",   "secur32.dll",
    "rpcrt4.dll",   "setupapi.dll",   "cfgmgr32.dll", "dwmapi.dll",   "wtsapi32.dll",
    "userenv.dll",  "netapi32.dll",   "iphlpapi.dll", "wininet.dll",  "winhttp.dll",
    "urlmon.dll",   "mapi32.dll",     "msimg32.dll",  "powrprof.dll", "oleacc.dll",
    "shcore.dll",   "dbghelp.dll",    "winspool.drv", "wintrust.dll", "normaliz.dll",
};
// API sets resolve to system DLLs by name.
const char* const kSystemPrefixes[] = {"api-ms-win-", "ext-ms-win-"};

// Both markers must match the ones mklangarc writes byte for byte, or a good exe would be reported
// with a count of 0. They are arrays, not pointers, so that sizeof yields their length.
const char kStartMarker[] = "\n<!- ------SDSGDGSDHREETETBCNMJUKR----------\n";
const char kEndMarker[] = "\n-------SDSGDGSDHREETETBCNMJUKR-------- -->\n";

std::string Lower(std::string s) {
    // The cast matters because tolower is undefined for negative values, which a plain char above
    // 0x7F can be.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Compares the whole name, extension included, ignoring case: KERNEL32.dll passes, kernel32 does
// not. For the prefixes, rfind with position 0 tests just the start of the name, so
// api-ms-win-crt-heap-l1-1-0.dll passes.
bool IsSystemDll(const std::string& name) {
    const std::string n = Lower(name);
    for (const char* dll : kSystemDlls)
        if (n == dll) return true;
    for (const char* prefix : kSystemPrefixes)
        if (n.rfind(prefix, 0) == 0) return true;
    return false;
}

// Bounds-checked little-endian view of the file.
class Image {
public:
    explicit Image(std::vector<uint8_t> bytes) : b_(std::move(bytes)) {}
    size_t Size() const { return b_.size(); }
    // Written without off + len, which could wrap. Checking off first keeps the subtraction from
    // going below zero. In a 100-byte file offset 98 has 2 bytes but not 3.
    bool Has(uint64_t off, uint64_t len) const { return off <= b_.size() && len <= b_.size() - off; }
    std::optional<uint16_t> U16(uint64_t off) const {
        if (!Has(off, 2)) return std::nullopt;
        return static_cast<uint16_t>(b_[off] | (b_[off + 1] << 8));
    }
    std::optional<uint32_t> U32(uint64_t off) const {
        if (!Has(off, 4)) return std::nullopt;
        // Each byte is widened before its shift, since a top byte of 0x80 or more would overflow
        // an int.
        return static_cast<uint32_t>(b_[off]) | (static_cast<uint32_t>(b_[off + 1]) << 8) |
               (static_cast<uint32_t>(b_[off + 2]) << 16) |
               (static_cast<uint32_t>(b_[off + 3]) << 24);
    }
    // Zero-terminated string at off, at most maxLen characters.
    std::optional<std::string> CString(uint64_t off, size_t maxLen = 260) const {
        // A name of exactly 260 characters is still returned if a zero follows. A 261st character,
        // or the end of the file before a zero, gives nullopt, so damaged data cannot yield a huge
        // string.
        std::string s;
        for (uint64_t i = off; i < b_.size() && s.size() <= maxLen; ++i) {
            if (b_[i] == 0) return s;
            s.push_back(static_cast<char>(b_[i]));
        }
        return std::nullopt;
    }
    // Counts matches that do not overlap, as the search resumes behind each hit. len must not be
    // 0: an empty needle matches at once and the position would never move.
    size_t Count(const char* needle, size_t len) const {
        size_t n = 0;
        auto it = b_.begin();
        for (;;) {
            it = std::search(it, b_.end(), needle, needle + len);
            if (it == b_.end()) return n;
            ++n;
            it += static_cast<std::ptrdiff_t>(len);
        }
    }

private:
    std::vector<uint8_t> b_;
};

// va and vsize describe the section in memory, rawOff and rawSize its bytes in the file. Parse
// fills this by position, so the field order must not change alone.
struct Section {
    uint32_t va, vsize, rawOff, rawSize;
};

// Names keep the spelling found in the file, and a DLL listed twice appears twice; lowering and
// merging is left to main.
struct PeInfo {
    bool pe32plus = false;
    std::vector<std::string> imports;       // in file order
    std::vector<std::string> delayImports;  // in file order
};

// Thrown for each kind of malformed input and turned into exit code 2 by main. It is not derived
// from std::exception, so a handler for that type would not catch it.
class PeError {
public:
    explicit PeError(std::string m) : msg(std::move(m)) {}
    std::string msg;
};

// Turns a read beyond the end of the file into a PeError naming the place, which lets Parse read
// field after field without checking each one.
template <typename T>
T Need(std::optional<T> v, const char* what) {
    if (!v) throw PeError(std::string("truncated at ") + what);
    return *v;
}

// Keeps a reference to the image, which therefore has to outlive the parser. Use one parser per
// file: Parse appends to sections_ and does not clear it first.
class PeParser {
public:
    explicit PeParser(const Image& img) : img_(img) {}

    // The order matters: the section table must be loaded before either import list, because
    // Offset searches it to turn RVAs into file positions.
    PeInfo Parse() {
        PeInfo info;
        // The letters M and Z, 0x4D and 0x5A, read as one little-endian number.
        if (Need(img_.U16(0), "DOS header") != 0x5A4D) throw PeError("no MZ signature");
        const uint32_t peOff = Need(img_.U32(0x3C), "DOS header");
        if (Need(img_.U32(peOff), "PE signature") != 0x00004550) throw PeError("no PE signature");
        // Held in 64 bits, so a bogus peOff near 4 GiB runs into the bounds check instead of
        // wrapping round to the start of the file.
        const uint64_t coff = uint64_t{peOff} + 4;
        const uint16_t sectionCount = Need(img_.U16(coff + 2), "COFF header");
        const uint16_t optSize = Need(img_.U16(coff + 16), "COFF header");
        const uint64_t opt = coff + 20;
        const uint16_t magic = Need(img_.U16(opt), "optional header");
        if (magic == 0x20B)
            info.pe32plus = true;
        else if (magic != 0x10B)
            throw PeError("unknown optional header magic");
        // The data directories follow the fixed fields: 96 bytes (PE32) or 112 (PE32+).
        const uint64_t dirCountOff = opt + (info.pe32plus ? 108 : 92);
        const uint64_t dirs = dirCountOff + 4;
        const uint32_t dirCount = Need(img_.U32(dirCountOff), "optional header");
        // With the usual 16 entries a PE32+ header needs 112 + 16 * 8 = 240 bytes, which just fits
        // an optSize of 240; a count of 17 would be refused.
        if (dirs + uint64_t{dirCount} * 8 > opt + optSize)
            throw PeError("data directories run past the optional header");

        // Found through the size the COFF header states, not through the end of the directories,
        // as the optional header may be longer than they need.
        const uint64_t secTable = opt + optSize;
        for (uint16_t i = 0; i < sectionCount; ++i) {
            const uint64_t s = secTable + uint64_t{i} * 40;
            // The file stores the virtual size before the address and the raw size before the raw
            // offset, so the offsets here jump about to suit the field order of Section.
            sections_.push_back({Need(img_.U32(s + 12), "section table"),
                                 Need(img_.U32(s + 8), "section table"),
                                 Need(img_.U32(s + 20), "section table"),
                                 Need(img_.U32(s + 16), "section table")});
        }

        // A directory beyond the stored count gives 0, just like one that is present but empty,
        // and the callers skip both. The size half of the 8-byte entry is not read; the lists are
        // followed to their zero entry.
        auto dirRva = [&](uint32_t index) -> uint32_t {
            return index < dirCount ? Need(img_.U32(dirs + uint64_t{index} * 8), "data directory")
                                    : 0;
        };
        if (uint32_t rva = dirRva(1)) ReadImports(rva, info.imports);
        // PE32+ stores the base as 64 bits at +24, PE32 as 32 bits at +28. It has to be set before
        // the delay imports are read, which may subtract it from their addresses.
        imageBase_ = info.pe32plus ? (uint64_t{Need(img_.U32(opt + 28), "optional header")} << 32 |
                                      Need(img_.U32(opt + 24), "optional header"))
                                   : Need(img_.U32(opt + 28), "optional header");
        if (uint32_t rva = dirRva(13)) ReadDelayImports(rva, info.delayImports);
        return info;
    }

private:
    // File offset of an RVA, through the section that maps it.
    uint64_t Offset(uint32_t rva, const char* what) const {
        for (const Section& s : sections_) {
            // The two sizes differ in either direction: raw data is padded to the file alignment,
            // while a zero-filled tail exists in memory alone. The larger one finds the section,
            // and the check below rejects an RVA in a tail without file bytes.
            const uint32_t span = std::max(s.vsize, s.rawSize);
            if (rva >= s.va && rva - s.va < span) {
                // With va 0x2000 and rawOff 0x800, RVA 0x2010 lies at file offset 0x810. Just this
                // first byte is checked; callers check the length they go on to read.
                const uint64_t off = uint64_t{s.rawOff} + (rva - s.va);
                if (rva - s.va >= s.rawSize || !img_.Has(off, 1))
                    throw PeError(std::string(what) + " lies outside the file data");
                return off;
            }
        }
        throw PeError(std::string(what) + " is not inside any section");
    }

    std::string DllName(uint32_t nameRva) const {
        auto name = img_.CString(Offset(nameRva, "DLL name"));
        // An unterminated, overlong or empty name counts as a malformed file, not as an unknown
        // DLL.
        if (!name || name->empty()) throw PeError("bad DLL name");
        return *name;
    }

    void ReadImports(uint32_t rva, std::vector<std::string>& out) const {
        // IMAGE_IMPORT_DESCRIPTOR: 20 bytes, Name RVA at +12; an all-zero entry ends the list.
        uint64_t d = Offset(rva, "import directory");
        // The limit of 4096 entries stops the walk through a damaged list that has no zero entry.
        for (int guard = 0; guard < 4096; ++guard, d += 20) {
            if (!img_.Has(d, 20)) throw PeError("import directory runs past the file");
            // These reads can be dereferenced directly, since the check above covers all 20 bytes
            // of the entry.
            const uint32_t lookup = *img_.U32(d), name = *img_.U32(d + 12), iat = *img_.U32(d + 16);
            // Three of the five fields decide the end; the time stamp and forwarder chain are not
            // looked at.
            if (lookup == 0 && name == 0 && iat == 0) return;
            out.push_back(DllName(name));
        }
        throw PeError("import directory has no end");
    }

    void ReadDelayImports(uint32_t rva, std::vector<std::string>& out) const {
        // Delay-load descriptor: 32 bytes, attributes at +0, Name at +4; an
        // all-zero entry ends the list. Old linkers stored addresses instead of
        // RVAs (attribute bit 0 clear); those are made relative to the image base.
        uint64_t d = Offset(rva, "delay import directory");
        for (int guard = 0; guard < 4096; ++guard, d += 32) {
            if (!img_.Has(d, 32)) throw PeError("delay import directory runs past the file");
            const uint32_t attrs = *img_.U32(d);
            uint32_t name = *img_.U32(d + 4);
            if (attrs == 0 && name == 0) return;
            // With an image base of 0x400000 a stored address of 0x412340 becomes RVA 0x12340. A
            // value below the base cannot be such an address and is left as it is.
            if (!(attrs & 1) && name >= imageBase_) name = static_cast<uint32_t>(name - imageBase_);
            out.push_back(DllName(name));
        }
        throw PeError("delay import directory has no end");
    }

    const Image& img_;
    std::vector<Section> sections_;
    uint64_t imageBase_ = 0;
};

int Usage() {
    std::fprintf(stderr, "usage: pecheck [--list] [--no-markers] FILE.exe\n");
    return 3;
}

}  // namespace

int main(int argc, char** argv) {
    bool list = false, markers = true;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--list") == 0)
            list = true;
        else if (std::strcmp(argv[i], "--no-markers") == 0)
            markers = false;
        else if (argv[i][0] == '-' || path)
            return Usage();
        else
            path = argv[i];
    }
    if (!path) return Usage();

    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "pecheck: cannot read %s\n", path);
        return 2;
    }
    // The empty braces stand for a default stream iterator, which marks the end of input.
    Image img(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));

    PeInfo info;
    try {
        info = PeParser(img).Parse();
    } catch (const PeError& e) {
        std::fprintf(stderr, "pecheck: %s: malformed PE file: %s\n", path, e.msg.c_str());
        return 2;
    }

    // Returns before the checks, so the exit code is 0 even if a foreign DLL is listed. The set
    // sorts the names and prints a DLL once even if it is imported both ways.
    if (list) {
        std::set<std::string> names;
        for (const auto& n : info.imports) names.insert(Lower(n));
        for (const auto& n : info.delayImports) names.insert(Lower(n));
        for (const auto& n : names) std::printf("%s\n", n.c_str());
        return 0;
    }

    // Problems are counted instead of ending the run at the first, so one run shows them all.
    int failures = 0;
    std::printf("%s: %s, %zu imported DLLs, %zu delay-loaded\n", path,
                info.pe32plus ? "PE32+ (64-bit)" : "PE32 (32-bit)", info.imports.size(),
                info.delayImports.size());
    auto report = [&](const std::string& dll, const char* kind) {
        const bool ok = IsSystemDll(dll);
        std::printf("  %-8s %-28s %s\n", kind, dll.c_str(), ok ? "ok" : "NOT A SYSTEM DLL");
        if (!ok) ++failures;
    };
    for (const auto& dll : info.imports) report(dll, "import");
    for (const auto& dll : info.delayImports) report(dll, "delay");
    // Reached both when the directory is missing and when its first entry already ends the list.
    if (info.imports.empty()) {
        std::printf("  no import directory: not a normally linked program\n");
        ++failures;
    }

    if (markers) {
        const struct {
            const char* name;
            const char* text;
            size_t len;
        } marks[] = {{"start marker", kStartMarker, sizeof(kStartMarker) - 1},
                     {"end marker", kEndMarker, sizeof(kEndMarker) - 1}};
        for (const auto& m : marks) {
            // A count of 0 means the archive was not embedded. A count of 2 or more means a marker
            // also occurs elsewhere, for example as a string literal in the code.
            const size_t n = img.Count(m.text, m.len);
            std::printf("  %-37s found %zu times %s\n", m.name, n, n == 1 ? "ok" : "(must be once)");
            if (n != 1) ++failures;
        }
    }

    if (failures) {
        std::printf("pecheck: %s FAILED (%d problems)\n", path, failures);
        return 1;
    }
    std::printf("pecheck: %s passed\n", path);
    return 0;
}
