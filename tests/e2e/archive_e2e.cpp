// A copy of the real exe whose language archive is damaged inside its
// compressed stream (the markers intact) must stop with the archive error,
// never open a window without texts.
#include <gtest/gtest.h>

#include <cstring>

#include "driver.h"
#include "main_window.h"

using namespace e2e;

namespace {

const std::string kStartMarker = "\n<!- ------SDSGDGSDHREETETBCNMJUKR----------\n";

struct StreamDamage {
    const char* name;
    // Changes the block (4-byte declared size, then the coded stream).
    void (*apply)(std::string& block);
};
void PrintTo(const StreamDamage& d, std::ostream* os) { *os << d.name; }

const StreamDamage kDamages[] = {
    {"few_stream_bytes_flipped",
     [](std::string& b) {
         for (size_t i : {2000, 2001, 2003}) b[4 + i] = static_cast<char>(b[4 + i] ^ 0x5A);
     }},
    {"first_stream_byte_flipped", [](std::string& b) { b[4] = static_cast<char>(b[4] ^ 0x01); }},
    {"declared_size_zero", [](std::string& b) { std::memset(b.data(), 0, 4); }},
    // 128 MiB of text: far past any real archive.
    {"declared_size_huge", [](std::string& b) {
         const uint32_t size = 128u << 20;
         std::memcpy(b.data(), &size, 4);
     }},
};

class DamagedStream : public ::testing::TestWithParam<StreamDamage> {};

TEST_P(DamagedStream, ShowsTheArchiveErrorAndNoMainWindow) {
    ASSERT_FALSE(ExePath().empty()) << "MNEMORA_EXE is not set";
    const std::wstring exe = CopyExe(L"Mnemora.exe");
    ASSERT_FALSE(exe.empty());
    auto bytes = ReadFileBytes(exe);
    ASSERT_TRUE(bytes.has_value());
    const size_t at = bytes->find(kStartMarker);
    ASSERT_NE(at, std::string::npos);
    std::string block = bytes->substr(at + kStartMarker.size(), 8192);
    GetParam().apply(block);
    bytes->replace(at + kStartMarker.size(), block.size(), block);
    ASSERT_TRUE(WriteFileBytes(exe, *bytes));

    Process p = Process::Start(exe, L"");
    ASSERT_TRUE(p.Valid());
    HWND box = WaitForWindow(p.Pid(), AllOf({DialogClass(), TitleIs(L"Error!"), Visible()}), kWindowMs);
    ASSERT_NE(box, nullptr) << "no error box; windows:\n" << Describe(p.Pid());
    EXPECT_EQ(Narrow(MessageBoxText(box)), "Error! Loading language file string archive");
    // No dialog with a title made of empty texts behind it.
    for (HWND h : TopLevelWindows(p.Pid()))
        if (h != box && ClassNameOf(h) == L"#32770") ADD_FAILURE() << "other dialog: " << Narrow(TextOf(h));
    ASSERT_TRUE(ClickButton(box, IDOK));
    auto code = p.WaitExit(kExitMs);
    ASSERT_TRUE(code.has_value()) << "still running after OK; windows:\n" << Describe(p.Pid());
    EXPECT_EQ(*code, 0u);
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedStream, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
