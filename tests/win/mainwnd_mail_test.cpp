// The two mail commands through recorders in place of MAPI32's entry
// points: subject, body and attachment in English and Russian, the ANSI
// fallback's attachment path, the results that count as sent, and the
// program archive read back entry by entry.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../unit/zip_reader.h"
#include "framework/exe_path_win.h"
#include "framework/file_io_win.h"
#include "framework/wstr_win.h"
#include "framework_test_env.h"
#include "mainwnd/mail_win.h"
#include "mainwnd/mail_zip_win.h"

using namespace framework_test;

namespace {

constexpr int kRussian = 5;

// What the last mail call received. Tests that send more than once assign a new Sent in between,
// so that `calls` and the texts belong to one send only.
struct Sent {
    int calls = 0;
    ULONG_PTR window = 0;
    FLAGS flags = 0;
    std::wstring subject, body, path, name;  // the ANSI call's texts widened byte by byte
    std::string ansiPath, ansiName;
    ULONG files = 0;
    ULONG position = 0;
};
Sent g_sent;
// The answer both recorders give, which lets a test play any MAPI result.
ULONG g_result = SUCCESS_SUCCESS;

// Building a std::wstring from a null pointer is undefined, and MAPI fields may be null.
std::wstring Str(const wchar_t* s) { return s ? s : L""; }

// Copies the texts while the call is running, since the message and its strings belong to the
// caller and need not outlive it.
ULONG WINAPI WideSend(LHANDLE, ULONG_PTR window, MapiMessageW* m, FLAGS flags, ULONG) {
    ++g_sent.calls;
    g_sent.window = window;
    g_sent.flags = flags;
    g_sent.subject = Str(m->lpszSubject);
    g_sent.body = Str(m->lpszNoteText);
    g_sent.files = m->nFileCount;
    // The file array is touched only when it holds exactly one entry; without an attachment the
    // pointer may be null.
    if (m->nFileCount == 1) {
        g_sent.path = Str(m->lpFiles->lpszPathName);
        g_sent.name = Str(m->lpFiles->lpszFileName);
        g_sent.position = m->lpFiles->nPosition;
    }
    return g_result;
}

ULONG WINAPI AnsiSend(LHANDLE, ULONG_PTR window, MapiMessage* m, FLAGS flags, ULONG) {
    ++g_sent.calls;
    g_sent.window = window;
    g_sent.flags = flags;
    // Turns each byte into one wide character without a code page, so only ASCII text can be
    // compared afterwards. The attachment's path and name are kept as raw bytes instead, because
    // they must be passed on unchanged.
    auto widen = [](const char* s) { return s ? std::wstring(s, s + strlen(s)) : std::wstring(); };
    g_sent.subject = widen(m->lpszSubject);
    g_sent.body = widen(m->lpszNoteText);
    g_sent.files = m->nFileCount;
    if (m->nFileCount == 1) {
        g_sent.ansiPath = m->lpFiles->lpszPathName ? m->lpFiles->lpszPathName : "";
        g_sent.ansiName = m->lpFiles->lpszFileName ? m->lpFiles->lpszFileName : "";
        g_sent.position = m->lpFiles->nPosition;
    }
    return g_result;
}

class Mail : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureEnvironment();
        g_sent = Sent{};
        g_result = SUCCESS_SUCCESS;
        window_ = CreateWindowExW(0, L"STATIC", L"mail owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                  nullptr);
        Use({WideSend, AnsiSend});
    }
    void TearDown() override {
        SetMapiEntryPoints(nullptr);
        SetLangIndex(CLangArchive::kEnglish);
        DestroyWindow(window_);
    }
    // Hands over the address of the member, not of the parameter, which would be gone after the
    // return. TearDown withdraws it before the fixture is destroyed.
    void Use(MapiEntryPoints entries) {
        entries_ = entries;
        SetMapiEntryPoints(&entries_);
    }

    MapiEntryPoints entries_;
    HWND window_ = nullptr;
    settings_test::Sandbox box_;
};

TEST_F(Mail, RecommendationReachesTheWideCallWithNotACharacterLost) {
    struct Case {
        int language;
        std::wstring subject, bodyStart;
    } cases[] = {
        {CLangArchive::kEnglish, L"Have a look at Mnemora, a free memory optimizer",
         L"Hello,\r\n\r\nI would like to recommend Mnemora to you:"},
        {kRussian, L"Посмотри Mnemora — бесплатный оптимизатор памяти",
         L"Привет!\r\n\r\nХочу порекомендовать тебе Mnemora:"},
    };
    for (const Case& c : cases) {
        SetLangIndex(c.language);
        g_sent = Sent{};
        // An empty path means a mail without an attachment.
        EXPECT_TRUE(SendMail(window_, L"", LangText(240), LangText(241))) << c.language;
        ASSERT_EQ(g_sent.calls, 1) << c.language;
        EXPECT_EQ(g_sent.window, reinterpret_cast<ULONG_PTR>(window_));
        EXPECT_EQ(g_sent.flags, static_cast<FLAGS>(MAPI_LOGON_UI | MAPI_DIALOG));
        EXPECT_EQ(g_sent.subject, c.subject) << c.language;
        // rfind with position 0 looks only at the very start, so this is a test for a prefix.
        EXPECT_EQ(g_sent.body.rfind(c.bodyStart, 0), 0u) << c.language;
        // The program page of the international site, on a line of its own.
        EXPECT_NE(g_sent.body.find(L"\r\n" + std::wstring(W(AppInfoText(24))) + L"\r\n"), std::wstring::npos);
        // No raw placeholder may reach the reader.
        EXPECT_EQ(g_sent.body.find(L"#IN#"), std::wstring::npos);
        EXPECT_EQ(g_sent.files, 0u);
    }
}

TEST_F(Mail, AttachmentKeepsItsFullPathInTheWideCall) {
    SetLangIndex(kRussian);
    // Mixes Cyrillic and Chinese characters, so any detour through a single code page would show
    // up as a changed path. The archive itself is not written, as only the path handed over is
    // compared.
    const std::wstring path = box_.Dir(L"Почта 郵便") + L"\\Mnemora.zip";
    ASSERT_TRUE(SendMail(window_, path, LangText(240), LangText(241)));
    EXPECT_EQ(g_sent.files, 1u);
    EXPECT_EQ(g_sent.path, path);
    EXPECT_EQ(g_sent.name, L"Mnemora.zip");
    // In MAPI a position of -1 means that the attachment has no place inside the body text.
    EXPECT_EQ(g_sent.position, static_cast<ULONG>(-1));
}

TEST_F(Mail, WithoutTheWideCallTheAnsiAttachmentPathStillNamesTheFile) {
    // A null wide entry point forces the ANSI call.
    Use({nullptr, AnsiSend});
    // No single code page spells both scripts, so the long path cannot
    // survive; the path handed over must still open this very file.
    const std::wstring path = box_.Dir(L"Почта 郵便") + L"\\Mnemora.zip";
    const std::string marker = "archive marker";
    // Here the file must exist, because the test opens it through the path that was sent.
    ASSERT_TRUE(WriteWholeFile(path, std::vector<uint8_t>(marker.begin(), marker.end())));
    ASSERT_TRUE(SendMail(window_, path, LangText(240), LangText(241)));
    ASSERT_EQ(g_sent.files, 1u);
    // Opened with the ANSI function, as a mail program would do with these bytes. Reading the
    // marker back proves that it is the same file, however the path is spelled.
    HANDLE f = CreateFileA(g_sent.ansiPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE) << g_sent.ansiPath;
    char buf[64] = {};
    DWORD got = 0;
    ReadFile(f, buf, sizeof(buf), &got, nullptr);
    CloseHandle(f);
    EXPECT_EQ(std::string(buf, got), marker);
    const size_t slash = g_sent.ansiPath.rfind('\\');
    // The display name has to match the last part of the path really sent, not the long name it
    // replaces.
    EXPECT_EQ(g_sent.ansiName, g_sent.ansiPath.substr(slash + 1));
    EXPECT_EQ(g_sent.subject, L"Have a look at Mnemora, a free memory optimizer");
}

// A user who closes the mail window has made a choice, so MAPI_USER_ABORT counts as done; the
// error codes count as failed.
TEST_F(Mail, OnlyASentOrCancelledMailCountsAsDone) {
    const struct {
        ULONG result;
        bool done;
    } cases[] = {{SUCCESS_SUCCESS, true}, {MAPI_USER_ABORT, true}, {MAPI_E_LOGIN_FAILURE, false},
                 {MAPI_E_FAILURE, false}, {MAPI_E_INSUFFICIENT_MEMORY, false}};
    for (const auto& c : cases) {
        g_result = c.result;
        EXPECT_EQ(SendMail(window_, L"", u"s", u"b"), c.done) << c.result;
    }
    // The loop above has already called the recorder, so the count starts again. It must stay 0
    // through the next three sends, which have no owner, a handle that is no window, and no entry
    // points.
    g_sent = Sent{};
    EXPECT_FALSE(SendMail(nullptr, L"", u"s", u"b"));
    EXPECT_FALSE(SendMail(reinterpret_cast<HWND>(0x7ff0), L"", u"s", u"b"));
    Use({nullptr, nullptr});
    EXPECT_FALSE(SendMail(window_, L"", u"s", u"b"));
    EXPECT_EQ(g_sent.calls, 0);
}

// The user's archive in the temporary folder, put back as it was afterwards.
class SavedFile {
public:
    // Reads the whole file into memory. If there is none to read, had_ stays false and the
    // destructor deletes whatever the test left at that path.
    explicit SavedFile(std::wstring path) : path_(std::move(path)) { had_ = ReadWholeFile(path_, &bytes_); }
    ~SavedFile() {
        if (had_)
            WriteWholeFile(path_, bytes_);
        else
            DeleteFileW(path_.c_str());
    }

private:
    std::wstring path_;
    std::vector<uint8_t> bytes_;
    bool had_ = false;
};

// Lists the temporary folders whose name carries this process's id, so those of another running
// copy are not counted.
std::vector<std::wstring> PrivateMailFolders() {
    std::vector<std::wstring> found;
    // The longest pattern takes 13 characters, 8 hex digits and "-*", 23 in all plus the
    // terminator.
    wchar_t pattern[64];
    wsprintfW(pattern, L"Mnemora-mail-%lx-*", GetCurrentProcessId());
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((TempFolder() + pattern).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return found;
    // FindFirstFileW has already delivered the first match, so it is stored before the next is
    // asked for.
    do found.push_back(fd.cFileName);
    while (FindNextFileW(h, &fd));
    FindClose(h);
    return found;
}

TEST_F(Mail, SendingTheProgramReplacesAnOlderArchiveWithTwoIntactCopies) {
    const std::wstring archive = MailZipPath();
    ASSERT_EQ(archive, TempFolder() + L"Mnemora.zip");
    // Must stand before the first write to the path. As a local object it restores the user's file
    // even when an ASSERT leaves the test early.
    SavedFile saved(archive);
    const std::string older = "an older archive, not a ZIP at all";
    // Not a ZIP, so if any of it were kept in front of or instead of the new archive, the checks
    // below would fail.
    ASSERT_TRUE(WriteWholeFile(archive, std::vector<uint8_t>(older.begin(), older.end())));

    MailWithProgram(window_);
    ASSERT_EQ(g_sent.calls, 1);
    EXPECT_EQ(g_sent.path, archive);
    EXPECT_EQ(g_sent.name, L"Mnemora.zip");
    EXPECT_EQ(g_sent.subject, L"Have a look at Mnemora, a free memory optimizer");

    std::vector<uint8_t> exe, zip;
    ASSERT_TRUE(ReadWholeFile(ExePath(), &exe));
    ASSERT_TRUE(ReadWholeFile(archive, &zip));
    const zip_test::Archive read = zip_test::ReadZip(zip);
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(read.entries.size(), 2u);
    EXPECT_EQ(read.entries[0].name, "Mnemora_install.exe");
    EXPECT_EQ(read.entries[1].name, "Mnemora.exe");
    for (const zip_test::Entry& e : read.entries) {
        // Method 0 means stored without compression, so each entry must equal the running
        // executable byte for byte.
        EXPECT_EQ(e.method, 0) << e.name;
        EXPECT_TRUE(e.localHeaderAgrees) << e.name;
        EXPECT_TRUE(e.data == exe) << e.name << ": " << e.data.size() << " bytes, exe " << exe.size();
        EXPECT_EQ(e.crc, e.computedCrc) << e.name;
        // The CRC is checked twice: against the one computed from the entry's data, and against a
        // separate bitwise calculation over the executable.
        EXPECT_EQ(e.crc, zip_test::BitwiseCrc32(exe.data(), exe.size())) << e.name;
    }
    // The copies went with their private folder.
    EXPECT_TRUE(PrivateMailFolders().empty());
}

TEST_F(Mail, AnArchiveThatCannotBeWrittenFailsItsStepAndLeavesNothing) {
    const std::wstring archive = box_.Root() + L"\\missing folder\\Mnemora.zip";
    // The folder is missing, so the archive cannot be created. The return value is 0 for success
    // and otherwise a number for the step that failed, here 4.
    EXPECT_EQ(MakeMailZip(archive), 4);
    EXPECT_EQ(GetFileAttributesW(archive.c_str()), INVALID_FILE_ATTRIBUTES);
    // The private folder must be removed on the failing path too, not only after a mail was sent.
    EXPECT_TRUE(PrivateMailFolders().empty());
    // A path that works gives the whole archive.
    const std::wstring good = box_.Root() + L"\\Mnemora.zip";
    EXPECT_EQ(MakeMailZip(good), 0);
    std::vector<uint8_t> zip;
    ASSERT_TRUE(ReadWholeFile(good, &zip));
    EXPECT_EQ(zip_test::ReadZip(zip).entries.size(), 2u);
}

}  // namespace
