/*
 * Checks the rules for choosing the settings file's location, reading numbers from its text and
 * deciding what to do with its encoding. NormalizeFolder gives folders the form that the
 * containment check relies on, and ChooseIniLocation picks between the program's folder, a
 * command-line path and the application data folder. DecideIniEncoding maps a file's state and
 * bytes to one action, and the remaining tests cover the detection and conversion helpers. Inputs
 * are literals and a callback, so no real file is touched.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "settings/ini_rules.h"

namespace {

TEST(SettingsRules, PortableMarkMustFollowTheFirstCharacter) {
    struct Case {
        const char16_t* name;
        bool portable;
    };
    // A mark at index 0 does not count. In "_pmnemora_port.exe" the first "_p" is at 0, but
    // "_port" is at 9, which makes the name portable.
    const Case cases[] = {
        {u"mnemora.exe", false},
        {u"mnemora_portable.exe", true},
        {u"mnemora_port.exe", true},
        {u"m_p.exe", true},
        {u"Mnemora_PORTABLE.EXE", true},   // upper case counts too
        {u"_pmnemora.exe", false},         // at the very start only
        {u"_portable.exe", false},
        {u"_pmnemora_port.exe", true},     // "_port" first occurs later
        {u"mnemora_x.exe", false},
        {u"mnemora-p.exe", false},
        {u"", false},
    };
    for (const Case& c : cases) {
        std::u16string name = c.name;
        EXPECT_EQ(IsPortableExeName(c.name), c.portable) << std::string(name.begin(), name.end());
    }
}

TEST(SettingsRules, FoldersAreTerminatedCollapsedAndLowerCased) {
    struct Case {
        const char16_t* in;
        const char16_t* out;
    };
    // Runs of backslashes shrink to one, except at the start, where two or more become exactly two
    // and a single one stays single. The result ends in a backslash even for empty input.
    const Case cases[] = {
        {u"C:\\Users\\Me\\Temp", u"c:\\users\\me\\temp\\"},
        {u"C:\\Users\\Me\\Temp\\", u"c:\\users\\me\\temp\\"},
        {u"C:\\\\Users\\\\\\Me\\\\", u"c:\\users\\me\\"},
        {u"", u"\\"},
        // A network share and a long-path prefix keep their leading pair.
        {u"\\\\Server\\Share\\Tools", u"\\\\server\\share\\tools\\"},
        {u"\\\\\\Server\\\\Share", u"\\\\server\\share\\"},
        {u"\\\\?\\C:\\Long\\", u"\\\\?\\c:\\long\\"},
        {u"\\Root", u"\\root\\"},
    };
    for (const Case& c : cases) EXPECT_EQ(NormalizeFolder(c.in), c.out);
}

TEST(SettingsRules, PathPartsAndJoin) {
    // The folder keeps its final backslash, so folder and file name put together give the path
    // back. A bare file name has an empty folder.
    EXPECT_EQ(FolderOfPath(u"c:\\a\\b\\Mnemora.exe"), u"c:\\a\\b\\");
    EXPECT_EQ(FileNameOfPath(u"c:\\a\\b\\Mnemora.exe"), u"Mnemora.exe");
    EXPECT_EQ(FileNameOfPath(u"Mnemora.exe"), u"Mnemora.exe");
    EXPECT_EQ(FolderOfPath(u"Mnemora.exe"), u"");
    // Exactly one backslash joins the parts, whether the folder, the name, both or neither brings
    // one.
    EXPECT_EQ(JoinPath(u"c:\\a\\", u"Mnemora.ini"), u"c:\\a\\Mnemora.ini");
    EXPECT_EQ(JoinPath(u"c:\\a", u"Mnemora.ini"), u"c:\\a\\Mnemora.ini");
    EXPECT_EQ(JoinPath(u"c:\\a\\", u"\\Mnemora.ini"), u"c:\\a\\Mnemora.ini");
}

TEST(SettingsRules, TempFolderContainment) {
    EXPECT_TRUE(IsInsideFolder(u"c:\\temp\\x\\", u"c:\\temp\\"));
    EXPECT_TRUE(IsInsideFolder(u"c:\\temp\\", u"c:\\temp\\"));
    // The final backslash limits the match to whole folder names: "c:\temperature\" starts with
    // "c:\temp" but not with "c:\temp\".
    EXPECT_FALSE(IsInsideFolder(u"c:\\temperature\\", u"c:\\temp\\"));
    EXPECT_FALSE(IsInsideFolder(u"c:\\", u"c:\\temp\\"));
    // An empty folder is a prefix of every path, so it needs its own refusal.
    EXPECT_FALSE(IsInsideFolder(u"c:\\x\\", u""));
}

TEST(SettingsRules, LocationChoiceAndWhenTheProbeRuns) {
    struct Case {
        bool inTemp, besideIsFile, probeOk;
        const char16_t* iniArg;
        IniLocation expect;
        bool probed;
    };
    // The temp folder rules out the place beside the program first, then a missing file does, then
    // a failed probe. After that an argument of at least four characters wins over the application
    // data folder. In the fourth row the file exists but the probe fails, so the argument is used.
    const Case cases[] = {
        {false, true, true, u"", IniLocation::BesideExe, true},
        {false, true, true, u"d:\\other.ini", IniLocation::BesideExe, true},  // beside wins over "-ini"
        {false, true, false, u"", IniLocation::AppData, true},                // read-only beside the exe
        {false, true, false, u"d:\\x.ini", IniLocation::CommandLine, true},
        {false, false, true, u"", IniLocation::AppData, false},
        {false, false, true, u"a:\\", IniLocation::AppData, false},            // 3 characters are ignored
        {false, false, true, u"a:\\b", IniLocation::CommandLine, false},       // 4 are used
        {true, true, true, u"", IniLocation::AppData, false},                  // never inside the temp folder
        {true, true, true, u"d:\\x.ini", IniLocation::CommandLine, false},
    };
    for (const Case& c : cases) {
        // The flag shows whether the probe ran, which the location alone can't tell: the third and
        // fifth rows both end in AppData, but only the third probes.
        bool probed = false;
        IniLocation got = ChooseIniLocation(c.inTemp, c.besideIsFile, [&] {
            probed = true;
            return c.probeOk;
        }, c.iniArg);
        EXPECT_EQ(got, c.expect) << c.inTemp << c.besideIsFile << c.probeOk;
        EXPECT_EQ(probed, c.probed) << c.inTemp << c.besideIsFile << c.probeOk;
    }
}

TEST(SettingsRules, LeadingIntegerParse) {
    struct Case {
        const char16_t* text;
        int value;
    };
    // Leading blanks and one sign are accepted, then digits up to the first other character. With
    // no digit directly after the sign the result is 0, as for "- 5" and "--1".
    const Case cases[] = {
        {u"12abc", 12},       {u"abc", 0},           {u" -7", -7},          {u"\t+42", 42},
        {u"0", 0},            {u"-0", 0},            {u"- 5", 0},           {u"3 4", 3},
        {u"2147483647", INT_MAX}, {u"-2147483648", INT_MIN},
        {u"2147483648", INT_MAX}, {u"-99999999999999999999", INT_MIN},   // saturate, never wrap
        {u"99999999999999999999x", INT_MAX},
        {u"", 0},             {u"--1", 0},           {u"\u0661", 0},        // Arabic-Indic one is no digit
    };
    for (const Case& c : cases) {
        std::u16string t = c.text;
        EXPECT_EQ(ParseLeadingInt(c.text), c.value) << std::string(t.begin(), t.end());
    }
}

TEST(SettingsRules, EncodingDecision) {
    // The explicit length keeps the zero byte; built from the bare literal, the string would end
    // after the bracket.
    const std::string marked("\xFF\xFE[\0", 4);
    // The flags say whether the file exists and whether it could be read. The bytes matter only
    // when both are true.
    EXPECT_EQ(DecideIniEncoding(true, true, marked), IniEncodingAction::Keep);
    EXPECT_EQ(DecideIniEncoding(true, true, "[Program]\r\n"), IniEncodingAction::ConvertAnsi);
    EXPECT_EQ(DecideIniEncoding(true, true, "\xFE\xFF"), IniEncodingAction::ConvertAnsi);  // big-endian mark is not ours
    EXPECT_EQ(DecideIniEncoding(true, true, "\xFF"), IniEncodingAction::ConvertAnsi);
    // An empty file still exists, so it is converted, not created.
    EXPECT_EQ(DecideIniEncoding(true, true, ""), IniEncodingAction::ConvertAnsi);
    // An existing file that cannot be read is never rewritten, whatever it holds.
    EXPECT_EQ(DecideIniEncoding(true, false, ""), IniEncodingAction::LeaveAlone);
    EXPECT_EQ(DecideIniEncoding(false, false, ""), IniEncodingAction::CreateMarked);
}

TEST(SettingsRules, EncodingOfHandWrittenFiles) {
    using A = IniEncodingAction;
    struct Case {
        const char* label;
        std::string bytes;
        A expect;
    };
    // Zero bytes decide between the paths. Without them, text is UTF-8 if it has the mark or valid
    // multi-byte sequences, and ANSI otherwise. With them, it must pass as unmarked UTF-16LE or is
    // left alone. That is why the big-endian mark alone was converted above, while here, followed
    // by zero bytes, it is not touched.
    const Case cases[] = {
        {"UTF-8 with its mark", "\xEF\xBB\xBF[Program]\r\nname=Caf\xC3\xA9\r\n", A::ConvertUtf8},
        {"UTF-8 mark on plain ASCII", "\xEF\xBB\xBF[Program]\r\n", A::ConvertUtf8},
        {"UTF-8 without mark", "[Mnemora]\r\nname=Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\r\n", A::ConvertUtf8},
        {"cp1252, not UTF-8", "[Mnemora]\r\nname=Caf\xE9\r\n", A::ConvertAnsi},
        {"cp1252 that starts like UTF-8", "name=\xC3\x28\r\n", A::ConvertAnsi},
        {"overlong UTF-8 is no UTF-8", "name=\xC0\xAF\r\n", A::ConvertAnsi},
        {"UTF-8 surrogate is no UTF-8", "name=\xED\xA0\x80\r\n", A::ConvertAnsi},
        {"UTF-16LE without mark", std::string("[\0P\0]\0\r\0\n\0k\0=\0\xE9\0\x2D\x4E", 18), A::AddMark},
        {"binary", std::string("MZ\x90\0\x03\0\0\0\x04\0\0\0", 12), A::LeaveAlone},
        {"odd length with NUL", std::string("[\0P\0]", 5), A::LeaveAlone},
        {"UTF-16 big-endian", std::string("\xFE\xFF\0[\0P", 6), A::LeaveAlone},
    };
    for (const Case& c : cases) EXPECT_EQ(DecideIniEncoding(true, true, c.bytes), c.expect) << c.label;
    EXPECT_TRUE(HoldsIniText(std::string("\xFF\xFE\0\0", 4)));  // marked is ours, whatever follows
    // The literal is split because a hex escape takes in every hex digit after it, and the E of
    // ELF is one.
    EXPECT_FALSE(HoldsIniText(std::string("\x7F" "ELF\x02\x01\x01\0", 8)));
    EXPECT_TRUE(HoldsIniText("[Program]\r\n"));
}

TEST(SettingsRules, Utf8ToUtf16DropsTheMarkAndKeepsEveryCharacter) {
    EXPECT_EQ(Utf8ToUtf16("\xEF\xBB\xBF[Program]"), u"[Program]");
    EXPECT_EQ(Utf8ToUtf16("Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"), u"Caf\u00e9 \u20ac \U0001F600");
    // Only the first mark goes; a bad byte becomes one replacement character.
    EXPECT_EQ(Utf8ToUtf16("\xEF\xBB\xBF\xEF\xBB\xBFx"), u"\uFEFFx");
    // The cut-off sequence E2 82 gives two replacement characters, one for each byte.
    EXPECT_EQ(Utf8ToUtf16("a\xFF" "b\xE2\x82"), u"a\uFFFDb\uFFFD\uFFFD");
    EXPECT_TRUE(IsValidUtf8(""));
    // These bytes would decode to U+110000, one past the last code point.
    EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));  // past U+10FFFF
}

TEST(SettingsRules, UnmarkedUtf16NeedsPairedSurrogatesAndTextUnits) {
    // Copies the units as they lie in memory, so the bytes are UTF-16LE on a little-endian
    // machine.
    const auto u16 = [](std::u16string_view t) {
        return std::string(reinterpret_cast<const char*>(t.data()), t.size() * 2);
    };
    EXPECT_TRUE(LooksLikeUnmarkedUtf16(u16(u"[Program]\r\nlng=0\r\n")));
    EXPECT_TRUE(LooksLikeUnmarkedUtf16(u16(u"k=\u4e2d\U0001F600\r\n")));
    // The bytes 2D 4E 87 65 contain no zero and could equally be text in a one-byte code page, so
    // at least one ASCII unit is required as evidence.
    EXPECT_FALSE(LooksLikeUnmarkedUtf16(u16(u"\u4e2d\u6587")));             // nothing in the ASCII range
    EXPECT_FALSE(LooksLikeUnmarkedUtf16(u16(u"k=\xD83D\r\n")));            // lone high surrogate
    EXPECT_FALSE(LooksLikeUnmarkedUtf16(u16(u"k=\xDE00\r\n")));            // lone low surrogate
    // The length of 4 keeps the zero unit and the "v" after it in the string.
    EXPECT_FALSE(LooksLikeUnmarkedUtf16(u16(std::u16string(u"k=\0v", 4))));  // a NUL unit
    EXPECT_FALSE(LooksLikeUnmarkedUtf16(u16(u"k=\x01")));                   // control character
    EXPECT_FALSE(LooksLikeUnmarkedUtf16(""));
}

TEST(SettingsRules, Utf16LeBytesCarryTheMarkAndEveryUnit) {
    // Empty text still yields the two mark bytes.
    EXPECT_EQ(Utf16LeFileBytes(u""), std::string("\xFF\xFE", 2));
    EXPECT_EQ(Utf16LeFileBytes(u"A\u00e9\u20ac"), std::string("\xFF\xFE" "A\0" "\xE9\0" "\xAC\x20", 8));
    // A surrogate pair stays two units in order.
    EXPECT_EQ(Utf16LeFileBytes(u"\U0001F600"), std::string("\xFF\xFE" "\x3D\xD8" "\x00\xDE", 6));
}

}  // namespace
