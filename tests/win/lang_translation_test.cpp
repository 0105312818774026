// The Language popup and its commands against the real system: the menu
// built from the embedded archive, the export's exact bytes and how it
// treats a file a translator already changed, the check of a loaded file,
// the code-page conversion, and switching the language.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lang/lang_archive.h"
#include "lang/lang_load_win.h"
#include "lang/lang_menu.h"
#include "lang/lang_menu_win.h"
#include "lang/translation.h"
#include "lang/translation_win.h"
#include "settings/ini_settings_win.h"
#include "settings_sandbox.h"

namespace {

using namespace settings_test;

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
std::string Str(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }
bool Contains(const std::wstring& s, const std::wstring& part) { return s.find(part) != std::wstring::npos; }

// A private copy of the archive this test exe carries, so test mode never
// reaches the process-wide one.
std::unique_ptr<CLangArchive> EmbeddedArchive() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    auto image = ReadBytes(path);
    if (!image) return nullptr;
    const auto* p = reinterpret_cast<const uint8_t*>(image->data());
    size_t offset = 0, length = 0;
    // The archive is found by searching the whole exe image; offset and length then delimit the
    // block handed to LoadBlock. Any failing step gives null, which the callers assert on.
    if (!CLangArchive::FindBlock(p, image->size(), &offset, &length)) return nullptr;
    auto a = std::make_unique<CLangArchive>();
    if (!a->LoadBlock(p + offset, length)) return nullptr;
    return a;
}

// Answers questions as told and records what would have reached the user.
class CRecordingShell : public CTranslationShell {
public:
    // Questions and messages share captions in the order of the calls, so an index into captions
    // matches one into questions just while no Tell came in between.
    bool Ask(HWND, const std::wstring& text, const std::wstring& caption) override {
        questions.push_back(text);
        captions.push_back(caption);
        return answerYes;
    }
    void Tell(HWND, const std::wstring& text, const std::wstring& caption) override {
        messages.push_back(text);
        captions.push_back(caption);
    }
    std::wstring TempFolder() override { return folder; }
    bool Open(const std::wstring& path) override {
        opened.push_back(path);
        return openWorks;
    }
    std::wstring ChooseFile(HWND) override { return chosen; }

    bool answerYes = false;
    bool openWorks = true;
    std::wstring folder, chosen;
    std::vector<std::wstring> questions, messages, opened, captions;
};

std::vector<std::wstring> FilesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    // The star is appended directly, so folder has to end in a backslash. Folders are skipped,
    // which also drops the . and .. entries.
    HANDLE h = FindFirstFileW((folder + L"*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(fd.cFileName);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return names;
}

class Translation : public ::testing::Test {
protected:
    void SetUp() override {
        archive_ = EmbeddedArchive();
        ASSERT_NE(archive_, nullptr);
        shell_.folder = box_.Dir(L"temp") + L"\\";
        SetTranslationShell(&shell_);
        path_ = shell_.folder + L"Mnemora_1.06_translate.txt";
        // The expected bytes come from the export functions themselves, so comparing a file with
        // fresh_ checks the writing, not the wording of the texts.
        fresh_ = Str(TranslationExportBytes(TranslationExportText(*archive_)));
    }
    void TearDown() override {
        // One test makes the file read-only, and DeleteFileW refuses such a file, so the attribute
        // is taken off before the sandbox goes.
        SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
        // shell_ is a member and about to be destroyed, so the process-wide pointer must let go of
        // it first.
        SetTranslationShell(nullptr);
    }

    Sandbox box_;
    CRecordingShell shell_;
    std::unique_ptr<CLangArchive> archive_;
    std::wstring path_;
    std::string fresh_;
};

TEST_F(Translation, ExportWritesTheExactBytesAndOpensThem) {
    EXPECT_EQ(TranslationExportPath(*archive_), path_);
    EXPECT_EQ(ExportTranslation(nullptr, *archive_), ExportOutcome::Written);
    EXPECT_EQ(ReadBytes(path_).value_or("<none>"), fresh_);
    // FF FE is the byte order mark of UTF-16 little-endian.
    EXPECT_EQ(fresh_.compare(0, 2, "\xFF\xFE"), 0);
    EXPECT_EQ(shell_.opened, std::vector<std::wstring>{path_});
    EXPECT_TRUE(shell_.questions.empty());
    EXPECT_TRUE(shell_.messages.empty());
    // Nothing but the export is left in the folder.
    EXPECT_EQ(FilesIn(shell_.folder), std::vector<std::wstring>{L"Mnemora_1.06_translate.txt"});

    // The same export again finds the same bytes: nothing to ask.
    EXPECT_EQ(ExportTranslation(nullptr, *archive_), ExportOutcome::Unchanged);
    EXPECT_TRUE(shell_.questions.empty());
    // Finding the file unchanged skips the question but still opens it, hence the second entry.
    EXPECT_EQ(shell_.opened.size(), 2u);

    // No program for the file: the user learns where it is.
    shell_.openWorks = false;
    // The outcome describes the file and not the viewer: it stays Unchanged although opening
    // fails, and the message is the sole sign of that.
    EXPECT_EQ(ExportTranslation(nullptr, *archive_), ExportOutcome::Unchanged);
    ASSERT_EQ(shell_.messages.size(), 1u);
    EXPECT_TRUE(Contains(shell_.messages[0], path_)) << Narrow(shell_.messages[0]);
}

TEST_F(Translation, AChangedFileIsReplacedOnlyOnYes) {
    const std::string edited = Utf16File(L"\r\n7=&Ende\r\n9=Weg damit\r\n");
    ASSERT_TRUE(WriteBytes(path_, edited));

    shell_.answerYes = false;
    // Declining keeps the translator's work and still opens that file, so the edited version is
    // what appears.
    EXPECT_EQ(ExportTranslation(nullptr, *archive_), ExportOutcome::KeptExisting);
    ASSERT_EQ(shell_.questions.size(), 1u);
    EXPECT_TRUE(Contains(shell_.questions[0], path_)) << Narrow(shell_.questions[0]);
    EXPECT_TRUE(Contains(shell_.questions[0], L"Replace")) << Narrow(shell_.questions[0]);
    EXPECT_EQ(shell_.captions[0], L"Translate");
    EXPECT_EQ(ReadBytes(path_).value_or("<none>"), edited);
    EXPECT_EQ(shell_.opened, std::vector<std::wstring>{path_});

    shell_.answerYes = true;
    EXPECT_EQ(ExportTranslation(nullptr, *archive_), ExportOutcome::Written);
    EXPECT_EQ(ReadBytes(path_).value_or("<none>"), fresh_);
    EXPECT_EQ(shell_.opened.size(), 2u);
    // A count of 1 means no helper file of the replacement is left beside the export.
    EXPECT_EQ(FilesIn(shell_.folder).size(), 1u);
}

TEST_F(Translation, ATargetThatCannotBeReplacedGivesAMessageAndNoOpen) {
    const std::string edited = Utf16File(L"7=x\r\n");
    ASSERT_TRUE(WriteBytes(path_, edited));
    // Lets the file be read and compared while its replacement fails, even though the user agreed.
    ASSERT_TRUE(SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_READONLY));
    shell_.answerYes = true;
    EXPECT_EQ(ExportTranslation(nullptr, *archive_), ExportOutcome::Failed);
    ASSERT_EQ(shell_.messages.size(), 1u);
    EXPECT_TRUE(Contains(shell_.messages[0], path_)) << Narrow(shell_.messages[0]);
    EXPECT_TRUE(shell_.opened.empty());
    EXPECT_EQ(ReadBytes(path_).value_or("<none>"), edited);
    EXPECT_EQ(FilesIn(shell_.folder).size(), 1u) << "the temporary file was left behind";

    // A temporary folder that does not exist: the same.
    shell_.messages.clear();
    shell_.folder = box_.Root() + L"\\missing\\";
    EXPECT_EQ(ExportTranslation(nullptr, *archive_), ExportOutcome::Failed);
    EXPECT_EQ(shell_.messages.size(), 1u);
    EXPECT_TRUE(shell_.opened.empty());

    // No temporary folder at all: nothing goes to the working folder.
    shell_.folder.clear();
    EXPECT_EQ(ExportTranslation(nullptr, *archive_), ExportOutcome::Failed);
    EXPECT_EQ(shell_.messages.size(), 2u);
    EXPECT_TRUE(shell_.opened.empty());
    // With an empty folder the bare file name would be relative to the working directory, so this
    // looks for it there.
    EXPECT_EQ(GetFileAttributesW(L"Mnemora_1.06_translate.txt"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Translation, CheckReportsTheUnchangedExportComplete) {
    ASSERT_EQ(ExportTranslation(nullptr, *archive_), ExportOutcome::Written);
    // Test mode is off before the check and on after it, so the file's texts, not the embedded
    // ones, answer from then on.
    ASSERT_FALSE(archive_->TestMode());
    EXPECT_TRUE(CheckTranslation(nullptr, path_, *archive_));
    EXPECT_TRUE(archive_->TestMode());
    EXPECT_EQ(shell_.messages, std::vector<std::wstring>{L"100 %"});
    EXPECT_EQ(shell_.captions.back(), L"Translate");
    EXPECT_EQ(std::u16string(archive_->Text(7)), u"E&xit");
}

TEST_F(Translation, CheckOfATwoLineUtf8FileWithoutFinalLineEnd) {
    const std::wstring file = box_.Root() + L"\\two.txt";
    // The literal is split after \xA9 because a hex escape takes in each hex digit that follows:
    // the e of enden would become part of the number. Bytes C3 A9 are é in UTF-8. The last line
    // has no line end and must still count.
    ASSERT_TRUE(WriteBytes(file, "7=B\xC3\xA9" "enden\r\n9=Tray"));
    EXPECT_TRUE(CheckTranslation(nullptr, file, *archive_));
    ASSERT_EQ(shell_.messages.size(), 1u);
    // Only the start is compared, as the list of missing texts follows; two texts in the file come
    // out as 1 %.
    EXPECT_EQ(shell_.messages[0].rfind(L"1 %\n\nmiss:\n", 0), 0u) << Narrow(shell_.messages[0]);
    EXPECT_EQ(std::u16string(archive_->Text(7)), u"B\u00E9enden");
    EXPECT_EQ(std::u16string(archive_->Text(9)), u"Tray");
    // A number the file does not hold shows a placeholder with that number instead of falling back
    // to the embedded text.
    EXPECT_EQ(std::u16string(archive_->Text(40)), u"str:40?");
}

TEST_F(Translation, AFileThatCannotBeReadLeavesTheTextsAlone) {
    const std::wstring missing = box_.Root() + L"\\nothing.txt";
    EXPECT_FALSE(CheckTranslation(nullptr, missing, *archive_));
    ASSERT_EQ(shell_.messages.size(), 1u);
    EXPECT_TRUE(Contains(shell_.messages[0], missing)) << Narrow(shell_.messages[0]);
    EXPECT_FALSE(archive_->TestMode());
    EXPECT_EQ(std::u16string(archive_->Text(40)), u"Memory Optimization");

    // Cancelling the open dialog loads nothing and says nothing.
    shell_.messages.clear();
    shell_.chosen.clear();
    EXPECT_FALSE(LoadTranslationFile(nullptr, *archive_));
    EXPECT_TRUE(shell_.messages.empty());
    EXPECT_FALSE(archive_->TestMode());
}

TEST(TranslationCodePage, WholeFileConversions) {
    // In code page 1252 the bytes FC, DF and 80 are ü, ß and the euro sign; the last differs from
    // its byte value, so a plain widening of bytes would fail here. The length 7 is four ASCII
    // characters plus these three.
    EXPECT_EQ(AnsiToUtf16(reinterpret_cast<const uint8_t*>("1=Gr\xFC\xDF\x80"), 7, 1252), u"1=Gr\u00FC\u00DF\u20AC");
    // A Shift-JIS character whose lead byte is byte 1023 and trail byte 1024.
    std::string sjis(1023, 'a');
    // The letters fill offsets 0 to 1022, which puts 82 A0 across the 1024-byte mark; a conversion
    // done in blocks of that size would cut the character in two.
    sjis += "\x82\xA0\r\n";
    const std::u16string text = AnsiToUtf16(reinterpret_cast<const uint8_t*>(sjis.data()), sjis.size(), 932);
    // The two bytes become one character: 1023 + 1 + 2 for the line end = 1026.
    ASSERT_EQ(text.size(), 1023u + 3);
    EXPECT_EQ(text.substr(1023), u"\u3042\r\n");
}

// --- Menu ------------------------------------------------------------------

std::wstring ItemText(HMENU menu, int pos) {
    wchar_t text[256] = {};
    GetMenuStringW(menu, pos, text, 256, MF_BYPOSITION);
    return text;
}

TEST(LanguageMenuWin, PopupOfTheEmbeddedArchive) {
    auto archive = EmbeddedArchive();
    ASSERT_NE(archive, nullptr);
    archive->SetCurrentIndex(5);
    HMENU top = CreateMenu();
    HMENU popup = BuildLanguageMenu(top, *archive, false);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(GetMenuItemCount(top), 1);
    EXPECT_EQ(ItemText(top, 0), L"\u042F\u0437\u044B\u043A");  // text 77 in Russian
    EXPECT_EQ(GetSubMenu(top, 0), popup);
    // Nine languages, a separator and two commands.
    ASSERT_EQ(GetMenuItemCount(popup), 12);
    EXPECT_EQ(ItemText(popup, 0), L"German\tDeutsch / 100 %");
    EXPECT_EQ(ItemText(popup, 1), L"English\tEnglisch / 100 %");
    for (int i = 0; i < 9; ++i) {
        // Command ids are 33000 plus the language's index, and the two commands below use 33100
        // and 33101, matching the offsets OnLanguageCommand takes.
        EXPECT_EQ(GetMenuItemID(popup, i), 33000u + i);
        EXPECT_EQ((GetMenuState(popup, i, MF_BYPOSITION) & MF_CHECKED) != 0, i == 5) << i;
    }
    EXPECT_EQ(GetMenuDefaultItem(popup, FALSE, 0), 33005u);
    EXPECT_TRUE(GetMenuState(popup, 9, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(GetMenuItemID(popup, 10), 33100u);
    EXPECT_EQ(ItemText(popup, 10), L"Translate");
    EXPECT_EQ(GetMenuItemID(popup, 11), 33101u);
    EXPECT_EQ(ItemText(popup, 11), L"Load from File (Unicode)");
    // Destroying a menu destroys its submenus too, so popup needs no call of its own.
    DestroyMenu(top);

    top = CreateMenu();
    popup = BuildLanguageMenu(top, *archive, true);
    EXPECT_EQ(ItemText(popup, 8), L"8 Japanese\t\u65E5\u672C / 100 %");
    DestroyMenu(top);
}

TEST(LanguageMenuWin, NumberedWhenTheChiefHeaderIsInTheWorkingFolder) {
    Sandbox box;
    wchar_t saved[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, saved);
    ASSERT_TRUE(SetCurrentDirectoryW(box.Root().c_str()));
    // Both answers are stored and the working directory is set back before anything is checked:
    // Windows will not remove a folder that is the process's current one, which would get in the
    // way of removing the sandbox.
    const bool without = ChiefHeaderInWorkingFolder();
    WriteBytes(box.Root() + L"\\BaseMain.h", "#pragma once\n");
    const bool with = ChiefHeaderInWorkingFolder();
    SetCurrentDirectoryW(saved);
    EXPECT_FALSE(without);
    EXPECT_TRUE(with);
}

TEST(LanguageMenuWin, ElevenLanguagesGetASecondColumn) {
    std::u16string text = u"\uFEFF##\r\n##\r\nL\r\n##\r\nL\r\n";
    for (int i = 0; i < 11; ++i) text += u"##=Language" + std::u16string(1, char16_t(u'A' + i)) + u"\r\n1=x\r\n";
    text += u"##\r\n";
    CLangArchive archive;
    ASSERT_TRUE(archive.LoadText(text.data(), text.size()));
    HMENU top = CreateMenu();
    HMENU popup = BuildLanguageMenu(top, archive, false);
    // The languages, the separator that breaks the column, and a separator with the two commands.
    ASSERT_EQ(GetMenuItemCount(popup), 11 + 1 + 3);
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE;
    ASSERT_TRUE(GetMenuItemInfoW(popup, 7, TRUE, &info));
    EXPECT_TRUE(info.fType & MFT_SEPARATOR);
    EXPECT_TRUE(info.fType & MFT_MENUBARBREAK);
    // After the break, positions run one ahead of the indices: position 8 holds language 7, which
    // is 33007.
    EXPECT_EQ(GetMenuItemID(popup, 8), 33007u);
    DestroyMenu(top);
}

// --- Commands --------------------------------------------------------------

class LanguageCommand : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(LoadLangArchive());
        savedIndex_ = LangIndex();
        savedIni_ = CIniSettings::Path();
        ini_ = box_.Root() + L"\\Mnemora.ini";
        // Starts from a known lng that differs from the first switch, so the 0 read later can only
        // come from the command.
        ASSERT_TRUE(WriteBytes(ini_, Utf16File(L"[Program]\r\nlng=1\r\n")));
        CIniSettings::SetPath(ini_);
        shell_.folder = box_.Dir(L"temp") + L"\\";
        SetTranslationShell(&shell_);
    }
    void TearDown() override {
        SetTranslationShell(nullptr);
        CIniSettings::SetPath(savedIni_);
        SetLangIndex(savedIndex_);
    }
    // Reads the file itself and not the settings object; -1 means the entry is missing, which no
    // language index can be.
    int Lng() { return static_cast<int>(GetPrivateProfileIntW(L"Program", L"lng", -1, ini_.c_str())); }

    Sandbox box_;
    CRecordingShell shell_;
    std::wstring ini_, savedIni_;
    int savedIndex_ = 1;
};

TEST_F(LanguageCommand, OffsetsSwitchExportLoadOrDoNothing) {
    int applied = 0;
    auto apply = [&] { ++applied; };

    OnLanguageCommand(0, nullptr, apply);
    EXPECT_EQ(LangIndex(), 0);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(Lng(), 0);
    EXPECT_EQ(std::u16string(LangText(40)), u"Speicheroptimierung");

    OnLanguageCommand(8, nullptr, apply);
    EXPECT_EQ(LangIndex(), 8);
    EXPECT_EQ(Lng(), 8);

    // 102..200: nothing at all.
    for (int offset : {102, 150, 200}) OnLanguageCommand(offset, nullptr, apply);
    EXPECT_EQ(applied, 2);
    EXPECT_EQ(LangIndex(), 8);
    EXPECT_TRUE(shell_.opened.empty());

    OnLanguageCommand(100, nullptr, apply);
    EXPECT_EQ(shell_.opened, std::vector<std::wstring>{shell_.folder + L"Mnemora_1.06_translate.txt"});
    // Exporting changes no text, so apply is not called.
    EXPECT_EQ(applied, 2);

    // Load with the dialog cancelled: the texts are applied again, unchanged.
    OnLanguageCommand(101, nullptr, apply);
    // chosen is empty by default, so the dialog counts as cancelled.
    EXPECT_EQ(applied, 3);
    EXPECT_FALSE(Lang().TestMode());
    EXPECT_EQ(Lng(), 8);
}

}  // namespace
