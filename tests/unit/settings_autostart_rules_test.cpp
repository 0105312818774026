/*
 * Checks the decisions about an autostart value stored as raw bytes, and the rules that cut a
 * folder from a file path. DecideRunValueRefresh compares the stored bytes with the wanted text
 * and answers absent, keep or rewrite; StoredValueText decodes such bytes. All inputs are built in
 * memory, so no real autostart entry is read or changed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/path_parts.h"
#include "settings/autostart_rules.h"

namespace {

// Writes each unit low byte first, whatever the machine's byte order, and adds the zero unit on
// request so that unterminated values can be built too.
std::vector<uint8_t> Utf16Bytes(std::u16string_view s, bool terminated) {
    std::vector<uint8_t> out;
    for (char16_t c : s) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    if (terminated) out.insert(out.end(), {0, 0});
    return out;
}

TEST(AutostartRules, RefreshKeepsOnlyAnExactTerminatedCopyOfTheData) {
    const std::u16string data = u"\"C:\\Tools\\Mnemora.exe\" -bg";
    std::vector<uint8_t> odd = Utf16Bytes(data, false);
    odd.push_back(0);  // one byte short of the terminator
    // The three extra bytes also make the length odd, yet the case expects Keep: what follows the
    // first zero unit does not count.
    std::vector<uint8_t> afterZero = Utf16Bytes(data, true);
    afterZero.insert(afterZero.end(), {'x', 0, 'y'});
    struct Case {
        const char* name;
        bool exists;
        std::vector<uint8_t> bytes;
        RunValueRefresh expected;
    } cases[] = {
        {"absent", false, {}, RunValueRefresh::Absent},
        {"same", true, Utf16Bytes(data, true), RunValueRefresh::Keep},
        {"bytes after the terminator", true, afterZero, RunValueRefresh::Keep},
        {"other path", true, Utf16Bytes(u"\"C:\\Old\\Mnemora.exe\" -bg", true), RunValueRefresh::Rewrite},
        {"other letter case", true, Utf16Bytes(u"\"c:\\tools\\mnemora.exe\" -bg", true), RunValueRefresh::Rewrite},
        {"no terminator", true, Utf16Bytes(data, false), RunValueRefresh::Rewrite},
        {"odd length", true, odd, RunValueRefresh::Rewrite},
        {"empty", true, {}, RunValueRefresh::Rewrite},
        {"long", true, Utf16Bytes(std::u16string(1000, u'a'), false), RunValueRefresh::Rewrite},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecideRunValueRefresh(c.exists, c.bytes, data, true), c.expected) << c.name;
        // A copy in the temporary folder never repoints an existing value.
        const RunValueRefresh fromTemp = c.exists ? RunValueRefresh::Keep : RunValueRefresh::Absent;
        EXPECT_EQ(DecideRunValueRefresh(c.exists, c.bytes, data, false), fromTemp) << c.name;
    }
}

TEST(AutostartRules, StoredTextStopsAtTheFirstZeroUnit) {
    std::u16string text;
    // The second and third bytes are both zero but belong to different units, so a search for two
    // adjacent zero bytes would stop too early. The scan has to step by whole units.
    const std::vector<uint8_t> bytes = {'a', 0, 0, 0x04, 0, 0, 'b', 0};  // "a", U+0400, zero, "b"
    EXPECT_TRUE(StoredValueText(bytes, &text));
    EXPECT_EQ(text, std::u16string(u"a\u0400"));
    EXPECT_FALSE(StoredValueText(std::vector<uint8_t>{'a', 0, 'b'}, &text));
    // Even when the call returns false, the output holds the whole units read; the lone last byte
    // is dropped.
    EXPECT_EQ(text, u"a");
}

TEST(PathParts, ParentFolderAndTheFolderOfAFileInADriveRoot) {
    struct Case {
        std::u16string_view path, parent, folder;
    } cases[] = {
        {u"C:\\Tools\\Mnemora.exe", u"C:\\Tools", u"C:\\Tools"},
        {u"X:\\Mnemora.exe", u"X:", u"X:\\"},
        {u"\\\\server\\share\\M.exe", u"\\\\server\\share", u"\\\\server\\share"},
        {u"Mnemora.exe", u"Mnemora.exe", u"Mnemora.exe"},
        {u"C:\\dir\\", u"C:\\dir", u"C:\\dir"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParentFolder(c.path), c.parent) << std::string(c.path.begin(), c.path.end());
        EXPECT_EQ(FolderOfFile(c.path), c.folder) << std::string(c.path.begin(), c.path.end());
    }
}

}  // namespace
