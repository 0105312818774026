/*
 * Checks which INI file CIniSettings::Init settles on for a given exe path, temporary folder,
 * AppData folder and INI argument. A table of cases drives one parameterised test: it builds a
 * fresh Sandbox, puts a file beside the exe when the case asks for one, fills IniLocationInputs,
 * calls Init, and compares the path, the portable flag and the files on disk. A last write of
 * m_zoom shows that the chosen file works. A separate test compares IniLocationInputs::FromSystem
 * with the running process and App().
 */
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "settings/ini_settings_win.h"
#include "settings_sandbox.h"

using namespace settings_test;

namespace {

enum class Where { Beside, AppData, Argument };
enum class Existing { None, Writable, ReadOnly };

struct LocationCase {
    const char* label;
    const wchar_t* exeName;
    bool exeInTemp;
    Existing beside;
    const wchar_t* iniArg;  // nullptr: none; L"ARG": a 4+ character path in the sandbox
    Where expect;
    // Follows the exe name, not the chosen place: portable_in_temp expects true although its
    // settings end up under AppData.
    bool portable;
    // True whether the test put the file there or Init created it; portable_mark starts with none
    // and still expects one.
    bool besideExistsAfter;
};

const LocationCase kCases[] = {
    {"portable_mark", L"Mnemora_portable.exe", false, Existing::None, nullptr, Where::Beside, true, true},
    {"port_mark", L"Mnemora_port.exe", false, Existing::None, nullptr, Where::Beside, true, true},
    {"p_mark", L"mnemora_p.exe", false, Existing::None, nullptr, Where::Beside, true, true},
    {"plain_with_file", L"Mnemora.exe", false, Existing::Writable, nullptr, Where::Beside, false, true},
    {"plain_without_file", L"Mnemora.exe", false, Existing::None, nullptr, Where::AppData, false, false},
    {"p_at_start_only", L"_pMnemora.exe", false, Existing::None, nullptr, Where::AppData, false, false},
    // Inside the temporary folder the file beside the exe is never used; the
    // portable mark still creates it.
    {"portable_in_temp", L"Mnemora_portable.exe", true, Existing::None, nullptr, Where::AppData, true, true},
    {"plain_in_temp_with_file", L"Mnemora.exe", true, Existing::Writable, nullptr, Where::AppData, false, true},
    {"plain_in_temp", L"Mnemora.exe", true, Existing::None, nullptr, Where::AppData, false, false},
    {"read_only_beside", L"Mnemora.exe", false, Existing::ReadOnly, nullptr, Where::AppData, false, true},
    {"ini_arg_3_chars", L"Mnemora.exe", false, Existing::None, L"c:\\", Where::AppData, false, false},
    {"ini_arg_4_chars", L"Mnemora.exe", false, Existing::None, L"ARG", Where::Argument, false, false},
    {"ini_arg_loses_to_beside", L"Mnemora.exe", false, Existing::Writable, L"ARG", Where::Beside, false, true},
    {"ini_arg_after_read_only", L"Mnemora.exe", false, Existing::ReadOnly, L"ARG", Where::Argument, false, true},
};

class IniLocation : public ::testing::TestWithParam<LocationCase> {};

TEST_P(IniLocation, PicksTheRightFile) {
    const LocationCase& c = GetParam();
    Sandbox box;
    const std::wstring temp = box.Dir(L"Temp");
    const std::wstring appData = box.Dir(L"AppData");
    // The whole sandbox lies in the real temporary folder, so only the TempFolder passed in below
    // decides what counts as temporary: Temp\Run is inside it, Programs\Tool is not.
    const std::wstring exeDir = c.exeInTemp ? box.Dir(L"Temp\\Run") : box.Dir(L"Programs\\Tool");
    const std::wstring beside = exeDir + L"\\Mnemora.ini";
    const std::wstring argPath = box.Dir(L"Elsewhere") + L"\\custom.ini";

    const std::string existing = Utf16File(L"[Mnemora]\r\nm_zoom=2\r\n");
    if (c.beside != Existing::None) {
        ASSERT_TRUE(WriteBytes(beside, existing));
        // The attribute has to come after the bytes, because WriteBytes could not open a read-only
        // file for writing.
        if (c.beside == Existing::ReadOnly) ASSERT_TRUE(SetFileAttributesW(beside.c_str(), FILE_ATTRIBUTE_READONLY));
    }

    IniLocationInputs in;
    in.ExePath = exeDir + L"\\" + c.exeName;
    in.TempFolder = temp + L"\\";
    in.AppDataFolder = appData;
    // The sandbox path is known only at run time, so the table holds the marker ARG and it is
    // swapped for argPath here; other arguments, such as c:\, go in as they stand.
    if (c.iniArg) in.IniArgument = std::wstring(c.iniArg) == L"ARG" ? argPath : c.iniArg;
    CIniSettings::Init(in);

    // The test creates only the AppData folder itself, so the read further down succeeds only if
    // the settings code makes the Mnemora subfolder.
    const std::wstring expected = c.expect == Where::Beside    ? beside
                                  : c.expect == Where::AppData ? appData + L"\\Mnemora\\Mnemora.ini"
                                                               : argPath;
    EXPECT_TRUE(SamePath(CIniSettings::Path(), expected)) << Narrow(CIniSettings::Path());
    EXPECT_EQ(CIniSettings::IsPortable(), c.portable);
    EXPECT_EQ(IsFile(beside), c.besideExistsAfter);

    // The file in use is prepared as UTF-16 and takes writes.
    CIniSettings::WriteInt(CIniSettings::kProduct, L"m_zoom", 7);
    // Reading the raw bytes of the expected path, not asking CIniSettings, proves that the write
    // landed in that very file.
    auto bytes = ReadBytes(expected);
    ASSERT_TRUE(bytes.has_value());
    auto text = MarkedText(*bytes);
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find(L"m_zoom=7"), std::wstring::npos) << Narrow(*text);

    // A read-only file beside the exe is left exactly as it was.
    if (c.beside == Existing::ReadOnly) EXPECT_EQ(ReadBytes(beside), existing);
    // A file the rules did not pick is never written to.
    if (c.expect != Where::Beside && c.beside == Existing::Writable) EXPECT_EQ(ReadBytes(beside), existing);
}

// The label becomes part of the test name, so it must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Rules, IniLocation, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LocationCase>& info) { return std::string(info.param.label); });

TEST(IniLocationSystem, DefaultsComeFromTheRunningProcess) {
    // App() is shared by the whole process, so the path is cleared right after FromSystem has read
    // it and does not leak into other tests.
    App().IniPath = u"d:\\given.ini";
    IniLocationInputs in = IniLocationInputs::FromSystem();
    App().IniPath.clear();
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    EXPECT_EQ(in.ExePath, exe);
    EXPECT_TRUE(SamePath(in.TempFolder, TempRoot()));
    EXPECT_EQ(in.IniArgument, L"d:\\given.ini");
    EXPECT_EQ(GetFileAttributesW(in.AppDataFolder.c_str()) & FILE_ATTRIBUTE_DIRECTORY,
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
}

}  // namespace
