// Writes the fuzz targets' starting corpora from real inputs: the shipped
// language archive (framed as in the exe, bare, and decoded), the LZARI
// reference vectors, and command lines, INI files and dialog templates like
// the program's own.
// usage: make_seeds LANGARC_BIN TESTDATA_LZARI_DIR OUT_DIR [LANG_SOURCE_DIR]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../tests/unit/framework_template_builder.h"
#include "lang/lang_archive.h"
#include "lang/lzari.h"
#include "settings/ini_rules.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Reads in binary mode, so line ends and zero bytes arrive unchanged. When the file cannot be
// opened, the output keeps its old content.
bool Read(const fs::path& path, Bytes& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

void Write(const fs::path& dir, const std::string& name, const Bytes& bytes) {
    fs::create_directories(dir);
    std::ofstream f(dir / name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Puts a target's selector or flag byte in front of a payload; the payload itself is copied, so
// one buffer can serve several seeds.
Bytes Prefixed(uint8_t first, const Bytes& rest) {
    Bytes out{first};
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// Writes each unit low byte first whatever the host's byte order: U+4E2D becomes 2D 4E. Characters
// outside the basic plane arrive as two units and take four bytes.
void AppendUtf16(Bytes& out, const std::u16string& text) {
    for (char16_t c : text) {
        out.push_back(static_cast<uint8_t>(c & 0xFF));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
}

// Copies bytes without converting them, so escapes above 0x7F pass through as written. A literal
// passed here ends at its first zero byte, because it becomes a std::string on the way.
Bytes Ascii(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace

int main(int argc, char** argv) {
    // Wrong usage exits with 2, an unusable archive with 1. The translation sources are optional,
    // and leaving them out only skips the last group of seeds.
    if (argc != 4 && argc != 5) {
        std::fputs("usage: make_seeds LANGARC_BIN TESTDATA_LZARI_DIR OUT_DIR [LANG_SOURCE_DIR]\n", stderr);
        return 2;
    }
    const fs::path out = argv[3];
    Bytes framed;
    if (!Read(argv[1], framed)) {
        std::fprintf(stderr, "make_seeds: cannot read %s\n", argv[1]);
        return 1;
    }

    // --- language archive: mode byte 0 framed image, 1 bare block, 2 decoded text.
    size_t offset = 0, length = 0;
    // Offset and length describe the block inside the framed file. Everything built from the bare
    // block below depends on this search succeeding.
    if (!CLangArchive::FindBlock(framed.data(), framed.size(), &offset, &length)) {
        std::fputs("make_seeds: no archive block between the markers\n", stderr);
        return 1;
    }
    const Bytes bare(framed.begin() + static_cast<long>(offset), framed.begin() + static_cast<long>(offset + length));
    // Surrounds the archive with other bytes, so the search has to find the block at a later
    // offset and stop before the trailing data.
    Bytes image = Ascii("MZ\x90 program bytes before the resource data ");
    image.insert(image.end(), framed.begin(), framed.end());
    const Bytes tail = Ascii(" resource data after the archive");
    image.insert(image.end(), tail.begin(), tail.end());
    CLzariDecoder decoder;
    uint32_t declared = 0;
    // The block starts with its decoded size, low byte first. Going from the fourth byte down to
    // the first rebuilds it: 00 10 00 00 gives 0x10 after the third byte, then 0x1000, which is
    // 4096.
    for (int i = 3; i >= 0; --i) declared = declared << 8 | bare[static_cast<size_t>(i)];
    // The last match can run past the declared size by up to kMaxMatch - 1 bytes, and the decoder
    // stores at most one byte less than the capacity. The spare room keeps the declared text
    // whole, and the resize afterwards cuts off the surplus.
    Bytes text(declared + 2u * lzari::kMaxMatch);
    decoder.Decode(bare.data(), bare.size(), text.data(), static_cast<int32_t>(text.size()));
    text.resize(declared);

    const fs::path lang = out / "langarc_fuzz";
    // The target takes its first byte modulo 3, so these prefixes select the framed, bare and
    // decoded paths directly.
    Write(lang, "shipped_framed", Prefixed(0, framed));
    Write(lang, "shipped_in_image", Prefixed(0, image));
    Write(lang, "shipped_bare", Prefixed(1, bare));
    Write(lang, "shipped_text", Prefixed(2, text));

    // --- LZARI: the reference vectors and the shipped block.
    const fs::path lz = out / "lzari_fuzz";
    // No prefix here: this target treats the whole input as a block, starting with the size field.
    Write(lz, "shipped_block", bare);
    std::error_code ec;
    // The error_code overloads make a missing or unreadable folder end the loop instead of
    // throwing, so the remaining seeds are still written.
    for (fs::directory_iterator it(argv[2], ec), end; !ec && it != end; it.increment(ec)) {
        Bytes bytes;
        if (it->path().extension() == ".lzari" && Read(it->path(), bytes))
            Write(lz, it->path().filename().string(), bytes);
    }

    // --- command lines: name length, then UTF-16 name and line (the one-shot tokens too).
    const fs::path cmd = out / "cmdline_fuzz";
    struct Line {
        const char* file;
        std::u16string exe;
        std::u16string line;
    };
    // Well-formed lines stand beside malformed ones, such as an unbalanced quote or an unknown
    // clean token, so mutation starts near both outcomes.
    const Line lines[] = {
        {"plain", u"Mnemora.exe", u""},
        {"tray", u"Mnemora.exe", u"-bg"},
        {"ini_quoted", u"Mnemora.exe", u"-ini:\"C:\\My Files\\m.ini\" hide -BG:1"},
        {"installer_tokens", u"Mnemora.exe", u"m_lang_id:3 forall -?install -?uninstall -?portable_install"},
        {"uninstall_path", u"Uninstall.exe", u"-?UNPATH:\"C:\\Program Files\\Mnemora\" -?uninstall"},
        {"silent_install", u"Mnemora.exe",
         u"-?install -silent -folder:\"C:\\Program Files\\Mnemora\" -forall -desktop -startmenu -autostart -noelevate"},
        {"silent_uninstall", u"Mnemora.exe", u"-?uninstall -SILENT -?UNPATH:C:\\Tools%20x\\Mnemora -?elevated"},
        {"restart", u"Mnemora.exe", u"RESTART_LOOMWISE_2018"},
        {"mini_browser", u"Mnemora.exe", u"MINI_BROWSER"},
        {"autoupdate_service", u"Mnemora.exe", u"AutoupdateService_2020"},
        {"update_handover", u"Mnemora_autoupdate.exe", u"Path=\"C:\\x\" Version=1.07"},
        {"setup_name", u"Mnemora_Setup.exe", u"\"unbalanced -ini:x y"},
        {"oneshot_clean", u"Mnemora.exe", u"-clean:ws,standby0 -json \"-report:C:\\My Logs\\r.json\" -ini:m.ini"},
        {"oneshot_bad", u"Mnemora_Setup.exe", u"-CLEAN:all,bogus -wait-rebound -report -help -?install"},
        {"oneshot_help", u"Mnemora.exe", u"-bg -Help"},
    };
    for (const Line& l : lines) {
        // The length counts UTF-16 units, not bytes, and must fit in one byte. "Mnemora.exe"
        // stores 11, its name fills the next 22 bytes, and the line begins at offset 23.
        Bytes b{static_cast<uint8_t>(l.exe.size())};
        AppendUtf16(b, l.exe);
        AppendUtf16(b, l.line);
        Write(cmd, l.file, b);
    }

    // --- INI rules: flags, then content that is also read as "exe|temp|-ini".
    const fs::path ini = out / "ini_rules_fuzz";
    Bytes paths;
    AppendUtf16(paths, u"\\\\Server\\Share\\Tools\\Mnemora_portable.exe|C:\\Users\\Me\\AppData\\Local\\Temp\\|rel\\m.ini");
    // Flags 2 report a file beside the exe but let the probe fail, so the location beside the exe
    // may not be chosen.
    Write(ini, "share_portable", Prefixed(2, paths));
    Bytes inTemp;
    AppendUtf16(inTemp, u"C:\\Users\\Me\\AppData\\Local\\Temp\\Run\\Mnemora.exe|C:\\Users\\Me\\AppData\\Local\\Temp|d:\\x.ini");
    // Flags 7 set all three bits, and the path also lies below the temporary folder. The probe
    // must stay unused although it would succeed.
    Write(ini, "in_temp", Prefixed(7, inTemp));
    Bytes marked{0xFF, 0xFE};
    AppendUtf16(marked, u"[Program]\r\nlng=0\r\n[Mnemora]\r\nm_zoom=2\r\n");
    // Flags 6 combine a file beside the exe with a successful probe, which allows the location
    // beside the exe.
    Write(ini, "utf16_marked", Prefixed(6, marked));
    Bytes unmarked;
    // Same encoding without the mark. The two non-ASCII letters differ in their high byte: zero
    // for U+00E9, 4E for U+4E2D.
    AppendUtf16(unmarked, u"[Program]\r\nToop=1\r\nname=Caf\u00e9 \u4e2d\r\n");
    Write(ini, "utf16_unmarked", Prefixed(6, unmarked));
    Write(ini, "utf8_mark", Prefixed(0, Ascii("\xEF\xBB\xBF[Program]\r\nname=Caf\xC3\xA9\r\n")));
    // Holds a three-byte and a four-byte sequence; the second becomes a surrogate pair in UTF-16.
    Write(ini, "utf8", Prefixed(0, Ascii("[Mnemora]\r\nname=\xE2\x82\xAC \xF0\x9F\x98\x80\r\n")));
    // E9 would open a three-byte UTF-8 sequence, but a carriage return follows, so the content is
    // not valid UTF-8.
    Write(ini, "cp1252", Prefixed(0, Ascii("[Mnemora]\r\nname=Caf\xE9\r\n")));
    // Listed byte by byte because a literal passed through Ascii would stop at the first zero.
    Write(ini, "binary", Prefixed(0, Bytes{0x89, 'P', 'N', 'G', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 3, 0}));

    // --- dialog templates: one like the main window's, one without font.
    const fs::path dlg = out / "dialog_template_fuzz";
    DialogTemplateBuilder main(0x80C800C0 | DialogTemplateBuilder::kSetFont, 414, 346);
    main.Title(u"Mnemora").Font(8, 400, false, u"MS Shell Dlg");
    main.Add({1133, 0x5000020E, 0, 0, 415, 45, 0x0082, u"", u"#214", {}});
    // The negative x checks that coordinates are read as signed before the conversion to pixels.
    main.Add({1134, 0x50000010, -2, 43, 481, 1, 0x0082, u"", u"", {}});
    main.Add({1130, 0x50010000, 16, 91, 110, 16, 0x0080, u"", u"Start Test", {}});
    // This item gives its window class by name, while the others use a number, so both forms of
    // the field are parsed.
    main.Add({1119, 0x54010000, 7, 68, 399, 111, 0, u"SysTabControl32", u"", {}});
    main.Add({1204, 0x50A10844, 16, 127, 384, 48, 0x0081, u"", u"", {1, 2, 3, 4}});
    main.Add({33206, 0x48010000, 175, 317, 47, 11, 0x0080, u"", u"# ?", {}});
    Write(dlg, "main_like", main.Build());
    DialogTemplateBuilder plain(0x80C80000, 200, 100);
    plain.MenuOrdinal(7).Title(u"No font");
    plain.Add({1, 0x50010001, 10, 10, 50, 14, 0x0080, u"", u"OK", {}});
    Write(dlg, "without_font", plain.Build());
    // --- translation files: the shipped language sources (UTF-8), and one
    // of them as a translator's editor may save it (UTF-16LE with its mark).
    if (argc == 5) {
        const fs::path tr = out / "translation_fuzz";
        // Reusing the error code is fine: constructing the iterator clears it on success, so a
        // failure in the LZARI folder does not stop this loop.
        for (fs::directory_iterator it(argv[4], ec), end; !ec && it != end; it.increment(ec)) {
            Bytes bytes;
            // The translation target returns at once for inputs above 64 KiB, so a larger file
            // would be a useless seed.
            if (it->path().extension() != ".txt" || !Read(it->path(), bytes) || bytes.size() > (1 << 16)) continue;
            Write(tr, it->path().filename().string(), bytes);
        }
        Bytes german;
        // A folder without this file simply yields no UTF-16 seed.
        if (Read(fs::path(argv[4]) / "03_german.txt", german)) {
            Bytes utf16{0xFF, 0xFE};
            // Converts the UTF-8 source to units, then appends them behind the FF FE mark, so one
            // text reaches the decoder in both encodings.
            AppendUtf16(utf16, Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(german.data()), german.size())));
            Write(tr, "german_utf16", utf16);
        }
    }
    return 0;
}
