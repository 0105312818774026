// The driver's own pieces that the start-up tests lean on: path mapping,
// exe patching and screenshots (checked pixel by pixel on a window of ours).
#include <gtest/gtest.h>

#include "driver.h"

using namespace e2e;

namespace {

// Each row pins one rule: a trailing slash is dropped, the bare root keeps its backslash, and a
// path that already has a drive letter keeps that drive and only has its slashes turned. Empty
// input stays empty.
TEST(DriverPaths, UnixPathsMapToDriveZ) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"/work/build/win64", L"Z:\\work\\build\\win64"},
        {L"/tmp/a b/c.exe", L"Z:\\tmp\\a b\\c.exe"},
        {L"/work/build/", L"Z:\\work\\build"},
        {L"/", L"Z:\\"},
        {L"C:\\already\\windows", L"C:\\already\\windows"},
        {L"C:/native/build/", L"C:\\native\\build"},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(UnixToWinePath(c.in), c.out) << Narrow(c.in);
}

TEST(DriverFiles, PatchChangesOnlyTheFirstOccurrence) {
    std::wstring dir = FreshWorkDir(L"patch");
    ASSERT_FALSE(dir.empty());
    std::wstring file = dir + L"\\data.bin";
    const std::string marker = "\n<MARK>\n";
    // The explicit length of 3 keeps the NUL byte, which a plain literal would cut at, so the file
    // is binary data with one marker on each side.
    std::string content = "head" + marker + std::string("\0\1\2", 3) + marker + "tail";
    ASSERT_TRUE(WriteFileBytes(file, content));
    ASSERT_EQ(CountInFile(file, marker), 2);

    // The offset counts from the start of the needle, so 2 hits the M of the marker. With "head"
    // in front, that is byte 4 + 2 = 6 of the file.
    ASSERT_TRUE(PatchFirstOccurrence(file, marker, 2, 'X'));
    auto after = ReadFileBytes(file);
    ASSERT_TRUE(after.has_value());
    std::string expected = content;
    expected[4 + 2] = 'X';
    EXPECT_EQ(*after, expected);
    EXPECT_EQ(CountInFile(file, marker), 1);

    // Absent needle or an offset past it: nothing is written.
    EXPECT_FALSE(PatchFirstOccurrence(file, "\n<NONE>\n", 0, 'X'));
    // The marker is 8 bytes long, so 7 is the last valid offset and 8 must be refused.
    EXPECT_FALSE(PatchFirstOccurrence(file, marker, marker.size(), 'X'));
    EXPECT_EQ(*ReadFileBytes(file), expected);
    // A missing file gives -1, which keeps it apart from a readable file with no match, 0.
    EXPECT_EQ(CountInFile(dir + L"\\missing.bin", marker), -1);
}

TEST(DriverFiles, WorkDirsAreFreshAndExeCopiesAreExact) {
    std::wstring a = FreshWorkDir(L"same");
    std::wstring b = FreshWorkDir(L"same");
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);

    if (ExePath().empty()) GTEST_SKIP() << "MNEMORA_EXE is not set";
    std::wstring copy = CopyExe(L"Renamed_Copy.exe");
    ASSERT_FALSE(copy.empty());
    // 17 is the backslash plus the 16 characters of the file name.
    EXPECT_EQ(copy.substr(copy.size() - 17), L"\\Renamed_Copy.exe");
    auto original = ReadFileBytes(ExePath());
    auto copied = ReadFileBytes(copy);
    ASSERT_TRUE(original.has_value() && copied.has_value());
    // The comparison is made outside the macro so that a failure does not print both executables
    // byte by byte.
    EXPECT_TRUE(*original == *copied) << "copy differs from the built exe";
}

// A borderless window painted red on its top half and blue on its bottom half.
LRESULT CALLBACK TwoColourProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // A hidden window gets no WM_PAINT, so its picture can come from WM_PRINTCLIENT, where wParam
    // carries the caller's DC. BeginPaint and EndPaint belong to WM_PAINT alone.
    if (msg == WM_PAINT || msg == WM_PRINTCLIENT) {
        PAINTSTRUCT ps{};
        HDC dc = msg == WM_PAINT ? BeginPaint(hwnd, &ps) : reinterpret_cast<HDC>(wp);
        RECT rc{};
        GetClientRect(hwnd, &rc);
        RECT top = rc, bottom = rc;
        // FillRect leaves out the bottom edge, so the halves meet without overlap: a height of 40
        // gives rows 0 to 19 red and 20 to 39 blue.
        top.bottom = bottom.top = rc.bottom / 2;
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        FillRect(dc, &top, red);
        FillRect(dc, &bottom, blue);
        DeleteObject(red);
        DeleteObject(blue);
        if (msg == WM_PAINT) EndPaint(hwnd, &ps);
        return 0;
    }
    // Nonzero reports the background as erased; the paint branch covers the whole client area
    // anyway.
    if (msg == WM_ERASEBKGND) return 1;
    return DefWindowProcW(hwnd, msg, wp, lp);
}

struct Bmp {
    int width = 0, height = 0, bits = 0;
    std::string data;
    size_t offset = 0;
    // Colour at (x, y) counted from the top-left corner, as 0xRRGGBB.
    uint32_t At(int x, int y) const {
        // Rows are padded to a multiple of 4 bytes: width 61 takes 183 bytes, and (183 + 3) & ~3
        // gives 184.
        size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
        size_t row = static_cast<size_t>(height - 1 - y);  // rows are stored bottom-up
        const auto* p = reinterpret_cast<const uint8_t*>(data.data() + offset + row * stride + x * 3);
        // The file stores blue, green, red, so the third byte becomes the high one. Neither
        // coordinate is range-checked; callers stay inside width and height.
        return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    }
};

std::optional<Bmp> LoadBmp(const std::wstring& path) {
    auto bytes = ReadFileBytes(path);
    if (!bytes || bytes->size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER))
        return std::nullopt;
    BITMAPFILEHEADER fh;
    BITMAPINFOHEADER ih;
    // Copying avoids a misaligned read: the file header is 14 bytes long, so the info header does
    // not start on a 4-byte boundary.
    memcpy(&fh, bytes->data(), sizeof(fh));
    memcpy(&ih, bytes->data() + sizeof(fh), sizeof(ih));
    if (fh.bfType != 0x4D42 || fh.bfSize != bytes->size()) return std::nullopt;
    Bmp bmp;
    bmp.width = ih.biWidth;
    bmp.height = ih.biHeight;
    bmp.bits = ih.biBitCount;
    bmp.offset = fh.bfOffBits;
    // The size check assumes 3 bytes per pixel and nothing after the pixels. For 61 x 40 that
    // means 184 * 40 = 7360 bytes following the offset.
    size_t stride = (static_cast<size_t>(bmp.width) * 3 + 3) & ~size_t{3};
    if (bmp.offset + stride * bmp.height != bytes->size()) return std::nullopt;
    bmp.data = std::move(*bytes);
    return bmp;
}

struct ShotCase {
    const char* name;
    bool visible;
};

class DriverScreenshot : public ::testing::TestWithParam<ShotCase> {};

TEST_P(DriverScreenshot, SavesTheWindowTopSideUpAt24Bits) {
    if (BuildDir().empty()) GTEST_SKIP() << "MNEMORA_BUILD is not set";
    WNDCLASSW wc{};
    wc.lpfnWndProc = TwoColourProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"MnemoraE2ETwoColour";
    // The result is ignored because the class stays registered for the process; a later test
    // registering the same name fails here and still creates its window.
    RegisterClassW(&wc);
    // An odd width makes every row need padding.
    const int w = 61, h = 40;
    // WS_POPUP has no frame, so client area and window are both w x h, and topmost keeps ordinary
    // windows from covering the pixels.
    HWND hwnd = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"shot", WS_POPUP, 50, 60, w, h,
                                nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(hwnd, nullptr);
    if (GetParam().visible) {
        ShowWindow(hwnd, SW_SHOWNOACTIVATE);
        // UpdateWindow
        UpdateWindow(hwnd);
    }
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);

    std::wstring path = Screenshot(hwnd, std::wstring(L"driver_selftest_") + Widen(GetParam().name));
    // The window goes before the first assertion on the result, since a failed ASSERT returns from
    // the test at once.
    DestroyWindow(hwnd);
    ASSERT_FALSE(path.empty());
    auto bmp = LoadBmp(path);
    ASSERT_TRUE(bmp.has_value()) << "not a well-formed BMP: " << Narrow(path);
    EXPECT_EQ(bmp->bits, 24);
    ASSERT_EQ(bmp->width, w);
    ASSERT_EQ(bmp->height, h);
    // The four points are opposite corners of each half. They catch a flipped picture, swapped red
    // and blue, a wrong row padding and a seam that is off by one row.
    EXPECT_EQ(bmp->At(0, 0), 0xFF0000u);
    EXPECT_EQ(bmp->At(w - 1, h / 2 - 1), 0xFF0000u);
    EXPECT_EQ(bmp->At(0, h / 2), 0x0000FFu);
    EXPECT_EQ(bmp->At(w - 1, h - 1), 0x0000FFu);
    DeleteFileW(path.c_str());
}

// A menu with its cascade: one picture of the rectangle holding both
// windows, each where it stands; hidden windows add nothing.
TEST(DriverScreenshotOfWindows, SavesTheRectangleHoldingThemAll) {
    if (BuildDir().empty()) GTEST_SKIP() << "MNEMORA_BUILD is not set";
    WNDCLASSW wc{};
    wc.lpfnWndProc = TwoColourProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"MnemoraE2ETwoColour";
    RegisterClassW(&wc);
    struct Placed {
        int x, y, w, h;
        bool shown;
    };
    // The shown windows end at x = 120 + 30 = 150 and y = 80 + 30 = 110. Counting the hidden one
    // would stretch the picture to 320 on both axes.
    const Placed placed[] = {{50, 60, 61, 40, true}, {120, 80, 30, 30, true}, {300, 300, 20, 20, false}};
    std::vector<HWND> windows;
    for (const Placed& p : placed) {
        HWND hwnd = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"shot", WS_POPUP, p.x, p.y, p.w, p.h,
                                    nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(hwnd, nullptr);
        if (p.shown) {
            ShowWindow(hwnd, SW_SHOWNOACTIVATE);
            UpdateWindow(hwnd);
        }
        windows.push_back(hwnd);
    }
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);

    std::wstring path = Screenshot(windows, L"driver_selftest_several");
    for (HWND hwnd : windows) DestroyWindow(hwnd);
    ASSERT_FALSE(path.empty());
    auto bmp = LoadBmp(path);
    ASSERT_TRUE(bmp.has_value()) << "not a well-formed BMP: " << Narrow(path);
    ASSERT_EQ(bmp->width, 100);  // 50 .. 150
    ASSERT_EQ(bmp->height, 50);  // 60 .. 110
    EXPECT_EQ(bmp->At(0, 0), 0xFF0000u);
    // Row 39 is the last row of the first window, which is 40 high.
    EXPECT_EQ(bmp->At(0, 39), 0x0000FFu);
    // Picture point (99, 20) is screen point (149, 80), the last column and first row of the
    // second window.
    EXPECT_EQ(bmp->At(99, 20), 0xFF0000u);  // the second window's top half
    EXPECT_EQ(bmp->At(99, 49), 0x0000FFu);
    DeleteFileW(path.c_str());
    EXPECT_TRUE(Screenshot(std::vector<HWND>{}, L"driver_selftest_none").empty());
}

INSTANTIATE_TEST_SUITE_P(States, DriverScreenshot,
                         ::testing::Values(ShotCase{"visible", true}, ShotCase{"hidden", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
