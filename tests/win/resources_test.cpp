// Checks the resources linked into the built Mnemora.exe, opened as a data
// file: icons, main dialog template, manifest, version, banner, toolbars.
#include <windows.h>
#include <objbase.h>
#include <winver.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <set>
#include <string>
#include <vector>

#include "../../resources/resource.h"

namespace {

// MNEMORA_EXE, else <MNEMORA_BUILD>/bin/Mnemora.exe; Unix paths become
// Wine's view of them on drive Z:.
std::wstring EnvVar(const wchar_t* name) {
    wchar_t buf[2048];
    DWORD n = GetEnvironmentVariableW(name, buf, 2048);
    // An unset variable gives 0, and one that does not fit gives the size it would need, which is
    // 2048 or more. Both come back as an empty string, so a cut-off path is never used.
    return (n > 0 && n < 2048) ? std::wstring(buf, n) : std::wstring();
}

std::wstring WinePath(std::wstring p) {
    // Only a path with a leading slash is changed. Empty strings and drive paths pass through as
    // they are.
    if (p.empty() || p[0] != L'/') return p;
    std::replace(p.begin(), p.end(), L'/', L'\\');
    return L"Z:" + p;
}

std::wstring MnemoraExePath() {
    std::wstring exe = EnvVar(L"MNEMORA_EXE");
    if (!exe.empty()) return WinePath(exe);
    std::wstring build = EnvVar(L"MNEMORA_BUILD");
    // An empty result is not an error yet; SetUp turns it into a failure that says which variables
    // to set.
    if (build.empty()) return {};
    return WinePath(build + L"/bin/Mnemora.exe");
}

TEST(WinePathHelper, MapsUnixPathsOntoDriveZ) {
    EXPECT_EQ(WinePath(L"/work/b/bin/Mnemora.exe"), L"Z:\\work\\b\\bin\\Mnemora.exe");
    EXPECT_EQ(WinePath(L"C:\\x\\Mnemora.exe"), L"C:\\x\\Mnemora.exe");
}

// A view of a resource inside the loaded module. It owns nothing and is valid only until the suite
// frees the module.
struct Blob {
    const uint8_t* data = nullptr;
    size_t size = 0;
    // Tells whether the resource was found. The size needs its own check before any byte is read.
    explicit operator bool() const { return data != nullptr; }
};

struct IconDeleter { void operator()(HICON h) const { if (h) DestroyIcon(h); } };
struct GdiDeleter { void operator()(HGDIOBJ h) const { if (h) DeleteObject(h); } };
struct DcDeleter { void operator()(HDC h) const { if (h) DeleteDC(h); } };

// Destroys its handle when the scope ends, which also covers the early return of a failed ASSERT.
// Copying is disabled because two owners would destroy the same handle twice; the deleters accept
// a null handle left by a failed creation.
template <class H, class D>
struct Owned {
    H h;
    explicit Owned(H v) : h(v) {}
    ~Owned() { D()(h); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
};
using OwnedIcon = Owned<HICON, IconDeleter>;
using OwnedBitmap = Owned<HBITMAP, GdiDeleter>;
using OwnedDc = Owned<HDC, DcDeleter>;

// GetProcAddress result as a typed function pointer.
template <class F>
F Proc(HMODULE m, const char* name) {
    // Nothing checks the type, so F must match the export's signature and calling convention. A
    // missing export gives a null pointer, which the caller has to test.
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

// Put together byte by byte, so the pointer needs no alignment: the bytes 34 12 give 0x1234. The
// caller must make sure the bytes exist.
uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Dword(const uint8_t* p) { return Word(p) | (static_cast<uint32_t>(Word(p + 2)) << 16); }
// PNG stores its numbers with the high byte first: 00 00 03 06 is 774.
uint32_t BigDword(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

class MnemoraResources : public ::testing::Test {
protected:
    // The module is opened once for the suite and only as data, so none of its code runs. A failed
    // load is not reported here; SetUp fails each test with the reason.
    static void SetUpTestSuite() {
        path_ = MnemoraExePath();
        if (!path_.empty())
            module_ = LoadLibraryExW(path_.c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    }
    static void TearDownTestSuite() {
        if (module_) FreeLibrary(module_);
        module_ = nullptr;
    }
    void SetUp() override {
        ASSERT_FALSE(path_.empty()) << "set MNEMORA_EXE or MNEMORA_BUILD";
        ASSERT_NE(module_, nullptr) << "cannot open as data file: "
                                    << std::string(path_.begin(), path_.end());
    }

    static Blob Resource(const wchar_t* name, const wchar_t* type) {
        HRSRC r = FindResourceW(module_, name, type);
        if (!r) return {};
        HGLOBAL g = LoadResource(module_, r);
        if (!g) return {};
        // Resource memory belongs to the module and is not freed separately. A missing resource
        // returns an empty Blob, which tests as false.
        return {static_cast<const uint8_t*>(LockResource(g)), SizeofResource(module_, r)};
    }

    static std::wstring path_;
    static HMODULE module_;
};
std::wstring MnemoraResources::path_;
HMODULE MnemoraResources::module_ = nullptr;

// ---------------------------------------------------------------------------
// Icons

// Draws the icon over magenta and reports whether the centre is covered and
// the corners are left transparent.
void ExpectOpaqueCentreClearCorners(HICON icon, int size, const char* what) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = size;
    // A negative height makes the bitmap top-down, so pixel (x, y) is at y * size + x. At 32 bits
    // per pixel the rows have no padding either.
    bi.bmiHeader.biHeight = -size;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    OwnedDc dc(CreateCompatibleDC(nullptr));
    OwnedBitmap dib(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    ASSERT_TRUE(dc.h && dib.h && bits) << what;
    HGDIOBJ old = SelectObject(dc.h, dib.h);
    auto* px = static_cast<uint32_t*>(bits);
    // The background must be there before the icon is drawn, because a transparent pixel is
    // recognised by the magenta still showing through.
    std::fill(px, px + size * size, 0x00FF00FFu);
    ASSERT_TRUE(DrawIconEx(dc.h, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL)) << what;
    // GDI may hold back drawing calls. They have to be finished before the pixels are read through
    // the pointer.
    GdiFlush();
    // The top byte is masked off because drawing may change it, and only the colour matters here.
    auto at = [&](int x, int y) { return px[y * size + x] & 0x00FFFFFFu; };
    EXPECT_NE(at(size / 2, size / 2), 0x00FF00FFu) << what << ": centre not drawn";
    EXPECT_EQ(at(0, 0), 0x00FF00FFu) << what << ": corner not transparent";
    EXPECT_EQ(at(size - 1, size - 1), 0x00FF00FFu) << what << ": corner not transparent";
    // The bitmap must leave the device context before it can be deleted, and at the end of the
    // scope dib is destroyed before dc.
    SelectObject(dc.h, old);
}

TEST_F(MnemoraResources, IconsLoadAtSmallAndLargeSizesWithTransparentCorners) {
    for (int id : {IDI_APP, IDI_DONATE, IDI_APP_LIGHT}) {
        for (int size : {16, 32}) {
            std::string what = "icon " + std::to_string(id) + " at " + std::to_string(size);
            OwnedIcon icon(static_cast<HICON>(
                LoadImageW(module_, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, LR_DEFAULTCOLOR)));
            ASSERT_NE(icon.h, nullptr) << what;
            ICONINFO info{};
            // GetIconInfo hands out new bitmaps that the caller has to delete, which happens below
            // independently of the icon itself.
            ASSERT_TRUE(GetIconInfo(icon.h, &info)) << what;
            BITMAP bm{};
            // An icon without a colour bitmap has only the mask. The mask can then be twice as
            // high, but its width is still the icon's width.
            GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bm), &bm);
            EXPECT_EQ(bm.bmWidth, size) << what;
            if (info.hbmColor) DeleteObject(info.hbmColor);
            if (info.hbmMask) DeleteObject(info.hbmMask);
            ExpectOpaqueCentreClearCorners(icon.h, size, what.c_str());
        }
    }
}

// Every size exists as its own 32-bit image, so no size is scaled from
// another, and the size the system asks for resolves to that very image.
TEST_F(MnemoraResources, IconGroupsHoldEveryDrawnSize) {
    const std::set<int> wanted{16, 20, 24, 32, 48, 64, 256};
    for (int id : {IDI_APP, IDI_DONATE, IDI_APP_LIGHT}) {
        Blob group = Resource(MAKEINTRESOURCEW(id), RT_GROUP_ICON);
        ASSERT_TRUE(group) << "group icon " << id;
        // A group starts with 6 bytes, the type at offset 2 and the number of entries at 4,
        // followed by 14 bytes per entry. Seven entries make 6 + 98 = 104 bytes. The exact size
        // check also keeps the loop below inside the resource.
        ASSERT_GE(group.size, 6u);
        ASSERT_EQ(Word(group.data + 2), 1) << "type must be icon";
        const int count = Word(group.data + 4);
        ASSERT_EQ(group.size, 6u + 14u * count) << "group icon " << id;
        std::set<int> sizes;
        for (int i = 0; i < count; ++i) {
            const uint8_t* e = group.data + 6 + 14 * i;
            // One byte cannot hold 256, so the format writes that size as 0.
            const int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
            EXPECT_EQ(w, h);
            EXPECT_EQ(Word(e + 6), 32) << "bits per pixel, icon " << id << " size " << w;
            // The entry ends with the id of its image resource. The byte count at offset 8 must
            // agree with the real size of that resource.
            const int imageId = Word(e + 12);
            Blob image = Resource(MAKEINTRESOURCEW(imageId), RT_ICON);
            ASSERT_TRUE(image) << "image " << imageId << " of icon " << id;
            EXPECT_EQ(image.size, Dword(e + 8));
            // The image itself is either a PNG or a DIB of the stated size.
            if (image.size > 24 && std::memcmp(image.data, "\x89PNG", 4) == 0) {
                // The width follows the 8-byte signature, the 4-byte chunk length and the 4-byte
                // chunk name, hence offset 16.
                EXPECT_EQ(BigDword(image.data + 16), static_cast<uint32_t>(w));
            } else {
                // The BITMAPINFOHEADER is 40 bytes long. Its height covers the colour rows and the
                // mask rows, so an icon of 32 pixels states 64.
                ASSERT_GE(image.size, 40u);
                EXPECT_EQ(static_cast<int32_t>(Dword(image.data + 4)), w);
                EXPECT_EQ(static_cast<int32_t>(Dword(image.data + 8)), 2 * h) << "colour + mask";
            }
            sizes.insert(w);
            // The function takes a non-const pointer but only reads the directory. It makes the
            // system's own choice for this size, which must be the entry just examined and not a
            // neighbour to be scaled.
            int found = LookupIconIdFromDirectoryEx(const_cast<PBYTE>(group.data), TRUE, w, h,
                                                    LR_DEFAULTCOLOR);
            EXPECT_EQ(found, imageId) << "icon " << id << " size " << w;
        }
        EXPECT_EQ(sizes, wanted) << "icon " << id;
    }
}

// ---------------------------------------------------------------------------
// Main dialog template (extended format)

struct DialogItem {
    uint32_t style = 0, exStyle = 0, id = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::wstring cls, title;
    // Stays -1 when the title is text. Otherwise it holds the resource number and title is empty.
    int titleOrdinal = -1;
};

struct DialogTemplate {
    // Set only after the whole template was read without running past its end, so check it before
    // using any other field.
    bool ok = false;
    uint32_t style = 0, exStyle = 0;
    int16_t cx = 0, cy = 0;
    std::wstring menu, cls, caption, face;
    int points = 0;
    std::vector<DialogItem> items;
};

// Reads an sz_Or_Ord field; ordinals come back as -1 in *ordinal otherwise.
class TemplateReader {
public:
    TemplateReader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    bool Fits(size_t bytes) const { return at_ + bytes <= n_; }
    // Reading past the end gives 0 but still moves the position on. The parser can therefore read
    // without checks and ask Bad() once at the end, since the position is then beyond the size.
    uint16_t W() { uint16_t v = Fits(2) ? Word(p_ + at_) : 0; at_ += 2; return v; }
    uint32_t D() { uint32_t v = Fits(4) ? Dword(p_ + at_) : 0; at_ += 4; return v; }
    std::wstring SzOrOrd(int* ordinal) {
        if (ordinal) *ordinal = -1;
        // A first word of 0xFFFF means that a number follows and not text. Anything else is a
        // string, and a first word of 0 is simply the empty string, as for a dialog without a
        // menu.
        if (Fits(2) && Word(p_ + at_) == 0xFFFF) {
            at_ += 2;
            int v = W();
            if (ordinal) *ordinal = v;
            return {};
        }
        return Sz();
    }
    std::wstring Sz() {
        std::wstring s;
        while (Fits(2)) {
            uint16_t c = W();
            if (!c) return s;
            s.push_back(static_cast<wchar_t>(c));
        }
        // Reached only when the data ends before the terminator. The flag is needed because the
        // position can be exactly at the end, which alone does not count as an overrun.
        bad_ = true;
        return s;
    }
    // Rounds up to the next multiple of four counted from the start of the template: 46 becomes
    // 48, and 48 stays.
    void AlignDword() { at_ = (at_ + 3) & ~size_t(3); }
    bool Bad() const { return bad_ || at_ > n_; }

private:
    const uint8_t* p_;
    size_t n_;
    size_t at_ = 0;
    bool bad_ = false;
};

// Walks through the template in the order in which it is stored. Most fields have no fixed offset
// because strings of varying length come before them, so even unwanted fields must be read to keep
// the position right.
DialogTemplate ParseDialogEx(Blob b) {
    DialogTemplate t;
    TemplateReader r(b.data, b.size);
    // The version word 1 followed by 0xFFFF marks the extended format. Anything else returns at
    // once with ok false.
    if (r.W() != 1 || r.W() != 0xFFFF) return t;
    r.D();  // help id
    t.exStyle = r.D();
    t.style = r.D();
    const int count = r.W();
    r.W(), r.W();  // x, y
    t.cx = static_cast<int16_t>(r.W());
    t.cy = static_cast<int16_t>(r.W());
    t.menu = r.SzOrOrd(nullptr);
    t.cls = r.SzOrOrd(nullptr);
    t.caption = r.Sz();
    // The font fields exist only when this style bit is set. Reading them without it would consume
    // the start of the first control.
    if (t.style & DS_SETFONT) {
        t.points = r.W();
        r.W();  // weight
        r.W();  // italic, charset
        t.face = r.Sz();
    }
    for (int i = 0; i < count; ++i) {
        // Each control starts on a four-byte boundary, so the padding is skipped before the
        // control. Doing it after the last one could step past the end of a valid template.
        r.AlignDword();
        DialogItem it;
        r.D();  // help id
        it.exStyle = r.D();
        it.style = r.D();
        it.x = static_cast<int16_t>(r.W());
        it.y = static_cast<int16_t>(r.W());
        it.cx = static_cast<int16_t>(r.W());
        it.cy = static_cast<int16_t>(r.W());
        it.id = r.D();
        int clsOrd = -1;
        it.cls = r.SzOrOrd(&clsOrd);
        // Predefined classes are stored as numbers. Only the static control's number is
        // translated; the other numbers leave cls empty.
        if (clsOrd == 0x0082) it.cls = L"Static";
        it.title = r.SzOrOrd(&it.titleOrdinal);
        const int extra = r.W();
        // Skips the control's creation data. The count is in bytes while the reader moves in
        // words, so it is rounded up: 3 bytes take 2 words.
        for (int k = 0; k < (extra + 1) / 2; ++k) r.W();
        t.items.push_back(it);
    }
    t.ok = !r.Bad();
    return t;
}

TEST_F(MnemoraResources, MainDialogIsAFixedHiddenPopupWithShellFont) {
    Blob b = Resource(MAKEINTRESOURCEW(IDD_MAIN), RT_DIALOG);
    ASSERT_TRUE(b) << "dialog 332";
    DialogTemplate t = ParseDialogEx(b);
    ASSERT_TRUE(t.ok) << "template must be the extended format and parse to its end";
    const uint32_t need = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_SETFONT;
    // Compared with the full mask because WS_CAPTION consists of two bits. A test for nonzero
    // would pass with only one of them present.
    EXPECT_EQ(t.style & need, need);
    EXPECT_EQ(t.style & (WS_THICKFRAME | WS_MAXIMIZEBOX | WS_VISIBLE | WS_CHILD), 0u);
    // The size is in dialog units, which the system scales by the dialog font, so these are not
    // pixels.
    EXPECT_EQ(t.cx, 414);
    EXPECT_EQ(t.cy, 346);
    EXPECT_TRUE(t.menu.empty());
    EXPECT_EQ(t.caption, L"Mnemora");
    EXPECT_EQ(t.points, 8);
    EXPECT_EQ(t.face, L"MS Shell Dlg");
}

// The controls the framework looks up in every template, and the image the
// banner control names, which must exist in the same module.
TEST_F(MnemoraResources, MainDialogCarriesTheFrameworkControls) {
    DialogTemplate t = ParseDialogEx(Resource(MAKEINTRESOURCEW(IDD_MAIN), RT_DIALOG));
    ASSERT_TRUE(t.ok);
    // The pointer it returns points into t.items and is null when no control has the id.
    auto find = [&](uint32_t id) -> const DialogItem* {
        for (const DialogItem& it : t.items)
            if (it.id == id) return &it;
        return nullptr;
    };
    struct Want { uint32_t id; int16_t x, y, cx, cy; bool visible; };
    const Want wants[] = {
        {IDC_BANNER, 0, 0, 415, 45, true},         {IDC_BANNER_LINE, -2, 43, 481, 1, true},
        {IDC_BOTTOM_LINE, -2, 314, 481, 1, true},  {IDC_BAR_PLACEHOLDER, 175, 317, 47, 11, false},
        {IDC_STATUS_LINK, 6, 332, 402, 12, false}, {IDC_TABS, 7, 68, 399, 111, true},
    };
    for (const Want& w : wants) {
        const DialogItem* it = find(w.id);
        // Stops the test at a missing control. The lookups after the loop use ids from this table
        // and dereference the result without another check.
        ASSERT_NE(it, nullptr) << "control " << w.id;
        EXPECT_EQ(it->x, w.x) << w.id;
        EXPECT_EQ(it->y, w.y) << w.id;
        EXPECT_EQ(it->cx, w.cx) << w.id;
        EXPECT_EQ(it->cy, w.cy) << w.id;
        EXPECT_EQ((it->style & WS_VISIBLE) != 0, w.visible) << w.id;
    }
    EXPECT_TRUE(find(IDC_BAR_PLACEHOLDER)->style & WS_DISABLED);
    EXPECT_EQ(find(IDC_STATUS_LINK)->title, L".....");

    const DialogItem* banner = find(IDC_BANNER);
    // The low bits of a static style hold a single type number and not separate flags, so they are
    // masked out and compared as a whole.
    EXPECT_EQ(banner->style & SS_TYPEMASK, static_cast<uint32_t>(SS_BITMAP));
    // "#214" as text or as an ordinal: the static control loads either.
    EXPECT_TRUE(banner->title == L"#214" || banner->titleOrdinal == IDB_BANNER_FALLBACK);
    // Loaded by the name as the template gives it, as the control does.
    const wchar_t* name = banner->titleOrdinal >= 0 ? MAKEINTRESOURCEW(banner->titleOrdinal) : banner->title.c_str();
    // LoadImageW takes a string such as "#214" as the number 214, so both ways of naming the
    // bitmap lead to the same resource.
    OwnedBitmap fallback(static_cast<HBITMAP>(
        LoadImageW(module_, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    ASSERT_NE(fallback.h, nullptr) << "bitmap 214 named by the banner control";
    BITMAP bm{};
    GetObjectW(fallback.h, sizeof(bm), &bm);
    EXPECT_GT(bm.bmWidth, bm.bmHeight) << "a banner-shaped picture";
    for (uint32_t line : {IDC_BANNER_LINE, IDC_BOTTOM_LINE})
        EXPECT_EQ(find(line)->style & SS_TYPEMASK, static_cast<uint32_t>(SS_ETCHEDHORZ)) << line;
}

// ---------------------------------------------------------------------------
// Manifest

TEST_F(MnemoraResources, ManifestAsksForCommonControls6AndRunsAsInvoker) {
    Blob b = Resource(MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_TRUE(b) << "manifest resource 1";
    // Built with an explicit length, because a resource has no terminating zero.
    const std::string xml(reinterpret_cast<const char*>(b.data), b.size);
    const char* needles[] = {
        "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
        "publicKeyToken=\"6595b64144ccf1df\"",
        "requestedExecutionLevel level=\"asInvoker\"",
        ">true</dpiAware>",
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10, 11
    };
    // A plain text search, so the order of the attributes and the spacing in the manifest have to
    // match these strings exactly.
    for (const char* n : needles) EXPECT_NE(xml.find(n), std::string::npos) << n;
}

// The loader must accept the manifest (a malformed one stops the program
// from starting at all), and its context must redirect comctl32 to the
// side-by-side common-controls 6.0 assembly. Asked of the context itself,
// because the test process already has the system comctl32 loaded.
TEST_F(MnemoraResources, ManifestActivatesAndRedirectsCommonControls6) {
    ACTCTXW ctx{};
    ctx.cbSize = sizeof(ctx);
    ctx.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    // The context is built from the manifest inside the executable; the flag above makes the
    // system look at lpResourceName.
    ctx.lpSource = path_.c_str();
    ctx.lpResourceName = MAKEINTRESOURCEW(1);
    HANDLE act = CreateActCtxW(&ctx);
    ASSERT_NE(act, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    ULONG_PTR cookie = 0;
    ASSERT_TRUE(ActivateActCtx(act, &cookie));
    ACTCTX_SECTION_KEYED_DATA data{};
    data.cbSize = sizeof(data);
    // Searches the context active on this thread, so it has to run between activation and
    // deactivation. The result is kept in a variable and checked only after the context is
    // released, so a failure does not leave it active.
    const BOOL found = FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION,
                                                L"comctl32.dll", &data);
    DeactivateActCtx(0, cookie);
    ReleaseActCtx(act);
    EXPECT_TRUE(found) << "comctl32.dll is not redirected, error " << GetLastError();
}

// ---------------------------------------------------------------------------
// Version information

TEST_F(MnemoraResources, VersionResourceNamesTheProduct) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path_.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<uint8_t> info(size);
    // The pointers that VerQueryValueW returns below lead into this buffer, so it has to live
    // until the last comparison.
    ASSERT_TRUE(GetFileVersionInfoW(path_.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &len));
    ASSERT_GE(len, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // The high word is the major and the low word the minor version, so 0x00010006 reads as 1.6.
    // The lower half holds the remaining two numbers.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010006u) << "1.6";
    EXPECT_EQ(fixed->dwFileVersionLS, 0u) << ".0.0";
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    struct LangCp { WORD lang, cp; }* tr = nullptr;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&tr), &len));
    ASSERT_GE(len, sizeof(LangCp));
    wchar_t block[64];
    // The strings are stored under a language and code page taken from the first translation
    // entry, written as four hex digits each. Language 0x0409 with code page 0x04b0 gives
    // \StringFileInfo\040904b0\. That is 25 characters and fits the block.
    wsprintfW(block, L"\\StringFileInfo\\%04x%04x\\", tr->lang, tr->cp);

    struct Want { const wchar_t* key; const wchar_t* value; };
    const Want wants[] = {
        {L"ProductName", L"Mnemora"},
        {L"FileDescription", L"Mnemora memory optimizer"},
        {L"CompanyName", L"Mnemora developers"},
        {L"OriginalFilename", L"Mnemora.exe"},
        {L"FileVersion", L"1.6.0.0"},
    };
    for (const Want& w : wants) {
        wchar_t* value = nullptr;
        std::wstring key = std::wstring(block) + w.key;
        // Asserted because value stays null when the key is missing and is turned into a string
        // right after.
        ASSERT_TRUE(VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &len))
            << std::string(key.begin(), key.end());
        EXPECT_EQ(std::wstring(value), w.value);
    }
    wchar_t* copyright = nullptr;
    std::wstring key = std::wstring(block) + L"LegalCopyright";
    ASSERT_TRUE(VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&copyright), &len));
    EXPECT_NE(std::wstring(copyright).find(L"Mnemora developers"), std::wstring::npos);
}

// ---------------------------------------------------------------------------
// Banner

// Decodes the banner the way the program draws it: GDI+ from a stream on
// movable global memory.
TEST_F(MnemoraResources, BannerIsAPngThatGdiplusDecodesAt774x127) {
    Blob b = Resource(BANNER_RES_NAME, BANNER_RES_TYPE);
    ASSERT_TRUE(b) << "resource \"bitmap9.jpg\" of type \"PNG\"";
    // The header fields read below end at byte 24: the width is at offset 16 and the height at 20.
    ASSERT_GT(b.size, 24u);
    ASSERT_EQ(std::memcmp(b.data, "\x89PNG\r\n\x1a\n", 8), 0);
    EXPECT_EQ(BigDword(b.data + 16), static_cast<uint32_t>(BANNER_WIDTH));
    EXPECT_EQ(BigDword(b.data + 20), static_cast<uint32_t>(BANNER_HEIGHT));

    HMODULE gdiplus = LoadLibraryW(L"gdiplus.dll");
    ASSERT_NE(gdiplus, nullptr);
    // Has to match the memory layout of GDI+'s own startup structure, since the function is called
    // through a pointer and no header checks it. The functions return 0 for success.
    struct StartupInput { UINT32 version; void* debugCallback; BOOL noThread; BOOL noCodecs; };
    using Startup = int(WINAPI*)(ULONG_PTR*, const StartupInput*, void*);
    using Shutdown = void(WINAPI*)(ULONG_PTR);
    using LoadFromStream = int(WINAPI*)(IStream*, void**);
    using GetSize = int(WINAPI*)(void*, UINT*);
    using Dispose = int(WINAPI*)(void*);
    auto startup = Proc<Startup>(gdiplus, "GdiplusStartup");
    auto shutdown = Proc<Shutdown>(gdiplus, "GdiplusShutdown");
    auto load = Proc<LoadFromStream>(gdiplus, "GdipLoadImageFromStream");
    auto width = Proc<GetSize>(gdiplus, "GdipGetImageWidth");
    auto height = Proc<GetSize>(gdiplus, "GdipGetImageHeight");
    auto dispose = Proc<Dispose>(gdiplus, "GdipDisposeImage");
    ASSERT_TRUE(startup && shutdown && load && width && height && dispose);

    ULONG_PTR token = 0;
    StartupInput in{1, nullptr, FALSE, FALSE};
    ASSERT_EQ(startup(&token, &in, nullptr), 0);
    // CreateStreamOnHGlobal needs movable memory, which must be locked to get a pointer for the
    // copy and unlocked again afterwards.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, b.size);
    ASSERT_NE(mem, nullptr);
    std::memcpy(GlobalLock(mem), b.data, b.size);
    GlobalUnlock(mem);
    IStream* stream = nullptr;
    // TRUE hands the memory to the stream, so the last Release frees it and there is no GlobalFree
    // here.
    ASSERT_EQ(CreateStreamOnHGlobal(mem, TRUE, &stream), S_OK);
    void* image = nullptr;
    // Expected and not asserted, so the cleanup below still runs after a failed decode. Width and
    // height then stay 0 and the last two checks fail too.
    EXPECT_EQ(load(stream, &image), 0);
    UINT w = 0, h = 0;
    if (image) {
        width(image, &w);
        height(image, &h);
        // The order of the cleanup matters. GDI+ may read from the stream as long as the image
        // exists, so the image goes first, then the stream. Shutdown follows once no GDI+ object
        // is left, and the library is unloaded last because the function pointers lead into it.
        dispose(image);
    }
    stream->Release();
    shutdown(token);
    FreeLibrary(gdiplus);
    EXPECT_EQ(w, static_cast<UINT>(BANNER_WIDTH));
    EXPECT_EQ(h, static_cast<UINT>(BANNER_HEIGHT));
}

// ---------------------------------------------------------------------------
// Toolbars

struct ToolbarCase {
    int id;
    int width, height;
    // The expected command ids in their order; 0 is a separator.
    std::vector<uint16_t> buttons;
};

TEST_F(MnemoraResources, ToolbarsListTheButtonsAndCarryOneImagePerButton) {
    const ToolbarCase cases[] = {
        {IDR_TOOLBAR_CAPTION, 16, 16, {1132, 1131, 32905, 32906, 1100, 1099, 33315, 33317, 33337, 0, 33335, 33336}},
        {IDR_TOOLBAR_STATUS, 16, 15, {1031, 32914}},
    };
    for (const ToolbarCase& c : cases) {
        SCOPED_TRACE("toolbar " + std::to_string(c.id));
        Blob t = Resource(MAKEINTRESOURCEW(c.id), MAKEINTRESOURCEW(RES_TYPE_TOOLBAR));
        ASSERT_TRUE(t);
        ASSERT_GE(t.size, 8u);
        EXPECT_EQ(Word(t.data), 1) << "version";
        EXPECT_EQ(Word(t.data + 2), c.width);
        EXPECT_EQ(Word(t.data + 4), c.height);
        const size_t count = Word(t.data + 6);
        // Four words of header come before one word per button. The caption toolbar has 12 entries
        // and so takes 8 + 24 = 32 bytes.
        ASSERT_EQ(t.size, 8 + 2 * count);
        std::vector<uint16_t> ids;
        for (size_t i = 0; i < count; ++i) ids.push_back(Word(t.data + 8 + 2 * i));
        EXPECT_EQ(ids, c.buttons);
        // Separators have no picture. Of the caption toolbar's 12 entries one is 0, which leaves
        // 11 images and a strip of 11 * 16 = 176 pixels.
        const int images = static_cast<int>(std::count_if(ids.begin(), ids.end(), [](uint16_t v) { return v != 0; }));

        OwnedBitmap strip(static_cast<HBITMAP>(
            LoadImageW(module_, MAKEINTRESOURCEW(c.id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
        ASSERT_NE(strip.h, nullptr);
        DIBSECTION ds{};
        // GetObjectW fills the whole DIBSECTION only for a bitmap that was loaded as a DIB
        // section. Otherwise it returns a smaller size, and there would be no pointer to the
        // pixels.
        ASSERT_EQ(GetObjectW(strip.h, sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
        // These three checks are asserted because the loops below rely on them: they read three
        // bytes per pixel over the full width and height.
        ASSERT_EQ(ds.dsBm.bmWidth, c.width * images);
        ASSERT_EQ(ds.dsBm.bmHeight, c.height);
        ASSERT_EQ(ds.dsBm.bmBitsPixel, 24);

        // Every cell has both mask-coloured background and drawn pixels: a
        // blank or shifted cell shows up as one without the other.
        const auto* bits = static_cast<const uint8_t*>(ds.dsBm.bmBits);
        // The stride comes from the bitmap, as rows are padded to a multiple of four bytes.
        // Whether the rows run top-down or bottom-up makes no difference, since every row of a
        // cell is visited.
        const int stride = ds.dsBm.bmWidthBytes;
        for (int cell = 0; cell < images; ++cell) {
            bool mask = false, ink = false;
            for (int y = 0; y < c.height; ++y) {
                for (int x = cell * c.width; x < (cell + 1) * c.width; ++x) {
                    const uint8_t* p = bits + y * stride + 3 * x;  // B, G, R
                    const uint32_t rgb = p[0] | (p[1] << 8) | (p[2] << 16);  // as COLORREF
                    (rgb == TOOLBAR_MASK_RGB ? mask : ink) = true;
                }
            }
            EXPECT_TRUE(mask) << "cell " << cell << " has no transparent pixel";
            EXPECT_TRUE(ink) << "cell " << cell << " is empty";
        }
    }
}

// ---------------------------------------------------------------------------
// Empty archive

TEST_F(MnemoraResources, EmptyZipIsOnlyAnEndRecord) {
    Blob z = Resource(MAKEINTRESOURCEW(IDR_EMPTY_ZIP), EMPTY_ZIP_RES_TYPE);
    ASSERT_TRUE(z);
    // An end record without a comment is exactly 22 bytes: the 4-byte signature and 18 bytes of
    // fields. All of those being zero means no entries, no directory and no comment.
    ASSERT_EQ(z.size, 22u);
    EXPECT_EQ(std::memcmp(z.data, "PK\x05\x06", 4), 0);
    EXPECT_TRUE(std::all_of(z.data + 4, z.data + 22, [](uint8_t v) { return v == 0; }));
}

}  // namespace
