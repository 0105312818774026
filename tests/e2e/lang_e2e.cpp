// The main window of the real Mnemora.exe in other languages: "lng" in the
// INI file selects the language, the captions are that language's texts from
// the archive inside the exe, every character those texts use has a real glyph
// in the fonts the window draws with, and a screenshot of each is kept.
#include <gtest/gtest.h>

#include "driver.h"
#include "support.h"
#include "main_window.h"
#include "framework/zoom.h"
#include "lang/lang_archive.h"

#include <commctrl.h>
#include <usp10.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace e2e;

namespace {

constexpr int kMainDialog = 332;
constexpr int kMaxTextId = 1000;

constexpr int kTextStart = 13;
constexpr int kTextTabOptimization = 40;
constexpr int kTextTabInfo = 41;
constexpr int kTextReady = 46;


std::wstring W(const char16_t* s) {
    return s ? std::wstring(reinterpret_cast<const wchar_t*>(s)) : std::wstring();
}


// The font of the main dialog's template, read from the exe's own resource.
bool TemplateFont(DialogFont* font) {
    HMODULE exe = LoadLibraryExW(ExePath().c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!exe) return false;
    bool ok = false;
    if (HRSRC res = FindResourceW(exe, MAKEINTRESOURCEW(kMainDialog), reinterpret_cast<LPCWSTR>(RT_DIALOG))) {
        HGLOBAL data = LoadResource(exe, res);
        const void* bytes = data ? LockResource(data) : nullptr;
        DialogTemplateInfo info;
        if (bytes && ParseDialogTemplateEx(bytes, SizeofResource(exe, res), &info)) {
            *font = info.font;
            ok = true;
        }
    }
    FreeLibrary(exe);
    return ok;
}

struct NamedFont {
    std::string name;
    LOGFONTW lf;
};

// Every font the main window draws text with: the dialog's own (controls,
// tabs), its bold variant (run log, status line) and the system's menu and
// message fonts (command bar, menus, graph overlays). Bold matters: the
// system may draw it from another file with its own links.
std::vector<NamedFont> WindowFonts() {
    std::vector<NamedFont> fonts;
    DialogFont df;
    if (TemplateFont(&df)) {
        HDC screen = GetDC(nullptr);
        const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        LOGFONTW lf{};
        lf.lfHeight = ZoomFontHeight(df.points, ZoomPercentFor(kMinZoomLevel, dpi));
        lf.lfWeight = df.weight;
        lf.lfItalic = df.italic ? TRUE : FALSE;
        lf.lfCharSet = DEFAULT_CHARSET;
        lstrcpynW(lf.lfFaceName, W(df.face.c_str()).c_str(), LF_FACESIZE);
        fonts.push_back({"dialog font \"" + Narrow(lf.lfFaceName) + "\"", lf});
        lf.lfWeight = FW_BOLD;
        lf.lfQuality = PROOF_QUALITY;
        fonts.push_back({"bold dialog font \"" + Narrow(lf.lfFaceName) + "\"", lf});
    }
    NONCLIENTMETRICSW ncm{};
    ncm.cbSize = sizeof(ncm);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0)) {
        fonts.push_back({"menu font \"" + Narrow(ncm.lfMenuFont.lfFaceName) + "\"", ncm.lfMenuFont});
        fonts.push_back({"message font \"" + Narrow(ncm.lfMessageFont.lfFaceName) + "\"", ncm.lfMessageFont});
    }
    return fonts;
}

// Uniscribe, through which edit controls (the run log) draw: its fallback
// picks a font per script and does not follow the font links. Loaded at run
// time, as the driver links only the common system libraries.
class Uniscribe {
public:
    using Analyse = decltype(&ScriptStringAnalyse);
    using Out = decltype(&ScriptStringOut);
    using Free = decltype(&ScriptStringFree);

    static const Uniscribe& Get() {
        static const Uniscribe instance;
        return instance;
    }
    bool Valid() const { return analyse && out && free; }

    Analyse analyse = nullptr;
    Out out = nullptr;
    Free free = nullptr;

private:
    Uniscribe() {
        dll_ = LoadLibraryW(L"usp10.dll");
        if (!dll_) return;
        analyse = reinterpret_cast<Analyse>(reinterpret_cast<void*>(GetProcAddress(dll_, "ScriptStringAnalyse")));
        out = reinterpret_cast<Out>(reinterpret_cast<void*>(GetProcAddress(dll_, "ScriptStringOut")));
        free = reinterpret_cast<Free>(reinterpret_cast<void*>(GetProcAddress(dll_, "ScriptStringFree")));
    }
    ~Uniscribe() {
        if (dll_) FreeLibrary(dll_);
    }
    HMODULE dll_ = nullptr;
};

// The two ways controls draw text: ExtTextOut (static texts, buttons, tabs,
// menus), which follows the font links, and Uniscribe with its fallback
// (edit controls).
enum class DrawPath { TextOut, Uniscribe };
const char* PathName(DrawPath path) { return path == DrawPath::TextOut ? "ExtTextOut" : "Uniscribe"; }

// Draws single characters the way a control does into a bitmap, so a
// character no font along the way has comes out as a missing-glyph shape.
// GetGlyphIndices would only see the base font and miss links and fallback.
class GlyphRenderer {
public:
    explicit GlyphRenderer(const LOGFONTW& lf) {
        dc_ = CreateCompatibleDC(nullptr);
        font_ = CreateFontIndirectW(&lf);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = kSize;
        bi.bmiHeader.biHeight = -kSize;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        bitmap_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        if (dc_ && font_ && bitmap_) {
            oldBitmap_ = SelectObject(dc_, bitmap_);
            oldFont_ = SelectObject(dc_, font_);
            SetBkMode(dc_, OPAQUE);
            SetBkColor(dc_, RGB(255, 255, 255));
            SetTextColor(dc_, RGB(0, 0, 0));
        }
    }
    ~GlyphRenderer() {
        if (oldFont_) SelectObject(dc_, oldFont_);
        if (oldBitmap_) SelectObject(dc_, oldBitmap_);
        if (bitmap_) DeleteObject(bitmap_);
        if (font_) DeleteObject(font_);
        if (dc_) DeleteDC(dc_);
    }
    GlyphRenderer(const GlyphRenderer&) = delete;
    GlyphRenderer& operator=(const GlyphRenderer&) = delete;

    bool Valid() const { return oldFont_ != nullptr && bits_ != nullptr; }

    // One entry per pixel: inked or not.
    std::vector<bool> Render(char32_t c, DrawPath path = DrawPath::TextOut) {
        wchar_t units[2];
        int n = 1;
        if (c >= 0x10000) {
            units[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            units[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            n = 2;
        } else {
            units[0] = static_cast<wchar_t>(c);
        }
        RECT all{0, 0, kSize, kSize};
        if (path == DrawPath::TextOut) {
            ExtTextOutW(dc_, kSize / 4, kSize / 4, ETO_OPAQUE, &all, units, n, nullptr);
        } else {
            ExtTextOutW(dc_, 0, 0, ETO_OPAQUE, &all, L"", 0, nullptr);
            const Uniscribe& usp = Uniscribe::Get();
            SCRIPT_STRING_ANALYSIS ssa = nullptr;
            if (usp.Valid() && SUCCEEDED(usp.analyse(dc_, units, n, n * 3 / 2 + 16, -1,
                                                     SSA_GLYPHS | SSA_FALLBACK | SSA_LINK, 0, nullptr, nullptr,
                                                     nullptr, nullptr, nullptr, &ssa))) {
                usp.out(ssa, kSize / 4, kSize / 4, 0, nullptr, 0, 0, FALSE);
                usp.free(&ssa);
            }
        }
        GdiFlush();
        // Any pixel off the paper colour counts: thin strokes (a long-vowel
        // mark at 8 pt) come out only as light anti-aliased grey.
        std::vector<bool> ink(kSize * kSize);
        for (int i = 0; i < kSize * kSize; ++i) ink[i] = (bits_[i] & 0xFFFFFF) != 0xFFFFFF;
        return ink;
    }

private:
    static constexpr int kSize = 64;
    HDC dc_ = nullptr;
    HFONT font_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    uint32_t* bits_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    HGDIOBJ oldFont_ = nullptr;
};

bool AnyInk(const std::vector<bool>& ink) { return std::find(ink.begin(), ink.end(), true) != ink.end(); }

// Code points no installed font covers: noncharacters and a private-use
// point; they show whatever the font system draws for a missing glyph.
constexpr char32_t kNoGlyph[] = {0xFFFF, 0xFDD0, 0x10FFFD};

int CALLBACK CollectFamily(const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM lp) {
    if (lf->lfFaceName[0] != L'@') reinterpret_cast<std::set<std::wstring>*>(lp)->insert(lf->lfFaceName);
    return 1;
}

// The missing-glyph shapes a character may come out as at this size: those
// of every installed family (a fallback may land on any of them) and of the
// font itself along both paths.
std::set<std::vector<bool>> MissingShapes(const LOGFONTW& lf) {
    std::set<std::wstring> families;
    HDC screen = GetDC(nullptr);
    LOGFONTW all{};
    all.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(screen, &all, CollectFamily, reinterpret_cast<LPARAM>(&families), 0);
    ReleaseDC(nullptr, screen);

    std::set<std::vector<bool>> shapes;
    auto add = [&](const LOGFONTW& font) {
        GlyphRenderer r(font);
        if (!r.Valid()) return;
        for (char32_t none : kNoGlyph)
            for (DrawPath path : {DrawPath::TextOut, DrawPath::Uniscribe}) shapes.insert(r.Render(none, path));
    };
    add(lf);
    for (const std::wstring& family : families) {
        LOGFONTW other = lf;
        lstrcpynW(other.lfFaceName, family.c_str(), LF_FACESIZE);
        add(other);
    }
    return shapes;
}

bool IsBlank(char32_t c) { return c <= 0x20 || c == 0xA0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200F); }

// Characters of every text of one language, each with the first text id
// that uses it. The escapes "\n" and "\r" and the TAB are not drawn as such.
std::map<char32_t, int> CharactersOf(const CLangArchive& archive, int lang) {
    std::map<char32_t, int> chars;
    for (int id = 0; id < kMaxTextId; ++id) {
        const char16_t* t = archive.Entry(lang, id);
        if (!t) continue;
        for (size_t i = 0; t[i]; ++i) {
            char32_t c = t[i];
            if (c >= 0xD800 && c < 0xDC00 && t[i + 1] >= 0xDC00 && t[i + 1] < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (t[i + 1] - 0xDC00);
                ++i;
            }
            if (!IsBlank(c)) chars.emplace(c, id);
        }
    }
    return chars;
}

std::string CodePoint(char32_t c) {
    char buf[16];
    snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
    return buf;
}


struct LanguageCase {
    int index;             // value of "lng"
    const char* english;   // the header's English name
    const char* tag;       // screenshot name suffix
};
void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.english << " (lng=" << c.index << ")"; }

class LanguageE2E : public ::testing::TestWithParam<LanguageCase> {
protected:
    void SetUp() override {
        ASSERT_FALSE(ExePath().empty()) << "MNEMORA_EXE is not set";
        ASSERT_FALSE(BuildDir().empty()) << "MNEMORA_BUILD is not set";
        archive_ = ShippedArchive();
        ASSERT_NE(archive_, nullptr) << "no language archive in " << Narrow(ExePath());
        const LanguageCase& c = GetParam();
        ASSERT_LT(c.index, archive_->LanguageCount());
        // The index must name the intended language, or every check below
        // would be about another one.
        const std::wstring header = W(archive_->Header(c.index));
        ASSERT_EQ(Narrow(header.substr(0, header.find(L'\t'))), c.english) << Narrow(header);
    }

    std::wstring Expected(int id) const { return W(archive_->Entry(GetParam().index, id)); }

    const CLangArchive* archive_ = nullptr;
};

TEST_P(LanguageE2E, MainWindowShowsTheLanguageSetInTheIniFile) {
    const LanguageCase& c = GetParam();
    const std::wstring exe = CopyExe(L"Mnemora.exe");
    ASSERT_FALSE(exe.empty());
    const std::wstring ini = IniBeside(exe);
    ASSERT_TRUE(WriteFileBytes(ini, "[Program]\r\nlng=" + std::to_string(c.index) + "\r\n"));

    Process p = Process::Start(exe, L"");
    ASSERT_TRUE(p.Valid());
    HWND main = WaitForWindow(p.Pid(), VisibleMainDialog(), kWindowMs);
    ASSERT_NE(main, nullptr) << "no visible main window; windows:\n" << Describe(p.Pid());
    Send(main, WM_NULL, 0, 0);

    // The translated text differs from the English one in each case below,
    // so a window left in English cannot pass.
    struct Caption {
        const char* what;
        std::wstring shown;
        int textId;
    };
    HWND tabs = GetDlgItem(main, kTabs);
    const Caption captions[] = {
        {"start button", ControlText(main, kStart), kTextStart},
        {"run log", ControlText(main, kLog), kTextReady},
        {"first tab", TabText(tabs, 0), kTextTabOptimization},
        {"second tab", TabText(tabs, 1), kTextTabInfo},
    };
    for (const Caption& cap : captions) {
        const std::wstring want = Expected(cap.textId);
        ASSERT_FALSE(want.empty()) << "text " << cap.textId;
        EXPECT_NE(want, W(archive_->Entry(CLangArchive::kEnglish, cap.textId))) << "text " << cap.textId;
        EXPECT_EQ(Narrow(cap.shown), Narrow(want)) << cap.what << " (text " << cap.textId << ")";
    }
    // The setting is read, not replaced: the file still selects this language.
    EXPECT_EQ(Narrow(IniValue(ini, L"Program", L"lng", L"")), std::to_string(c.index));

    const std::wstring shot = L"lang_" + Widen(c.tag);
    EXPECT_EQ(Screenshot(main, shot), BuildDir() + L"\\e2e-shots\\" + shot + L".bmp");

    ASSERT_TRUE(Post(main, WM_SYSCOMMAND, kSysCmdExit, 0));
    auto code = p.WaitExit(kExitMs);
    ASSERT_TRUE(code.has_value()) << "still running; windows:\n" << Describe(p.Pid());
    EXPECT_EQ(*code, 0u);
}

// Rendered in this machine's font set-up, every character of every text of
// the language must come out as ink that is not the missing-glyph shape.
TEST_P(LanguageE2E, EveryCharacterOfTheLanguageHasAGlyphInTheWindowFonts) {
    const std::map<char32_t, int> chars = CharactersOf(*archive_, GetParam().index);
    ASSERT_FALSE(chars.empty());
    const std::vector<NamedFont> fonts = WindowFonts();
    ASSERT_FALSE(fonts.empty()) << "no font of the main window found";
    ASSERT_TRUE(fonts.front().name.find("dialog font") == 0) << "the dialog template's font was not read";
    ASSERT_TRUE(Uniscribe::Get().Valid()) << "usp10.dll is not usable";

    for (const NamedFont& f : fonts) {
        const std::set<std::vector<bool>> missingShapes = MissingShapes(f.lf);
        GlyphRenderer r(f.lf);
        ASSERT_TRUE(r.Valid()) << f.name;
        for (DrawPath path : {DrawPath::TextOut, DrawPath::Uniscribe}) {
            const std::string where = f.name + " through " + PathName(path);
            // Sanity: a plain Latin letter is ink and not a missing shape.
            const std::vector<bool> letter = r.Render(U'A', path);
            ASSERT_TRUE(AnyInk(letter)) << where << " draws nothing";
            ASSERT_EQ(missingShapes.count(letter), 0u) << where << " draws \"A\" as a missing glyph";

            std::string missing;
            int count = 0;
            for (const auto& [ch, id] : chars) {
                const std::vector<bool> ink = r.Render(ch, path);
                if (!AnyInk(ink) || missingShapes.count(ink)) {
                    if (++count <= 12) missing += " " + CodePoint(ch) + " (text " + std::to_string(id) + ")";
                }
            }
            EXPECT_TRUE(missing.empty()) << where << ": " << count << " of " << chars.size()
                                         << " characters have no glyph:" << missing << (count > 12 ? " ..." : "");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageE2E,
                         ::testing::Values(LanguageCase{0, "German", "de"}, LanguageCase{5, "Russian", "ru"},
                                           LanguageCase{8, "Japanese", "ja"}, LanguageCase{2, "Korean", "ko"}),
                         [](const auto& info) { return std::string(info.param.tag); });

}  // namespace
