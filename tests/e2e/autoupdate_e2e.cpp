// The update exchange end to end with the test-key variant of the program:
// the request page, the countdown, answers pasted into the clipboard the way
// the maker's page would, and the hand-over copy that replaces the program.
// The signed parts come from sign-update at build time; the driver puts the
// request's token and hash, read from the page, in front of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "autoupdate/base64.h"
#include "autoupdate/update_rules.h"
#include "driver.h"
#include "main_window.h"

using namespace e2e;

namespace {

constexpr DWORD kUpdateMs = 60000;

std::wstring TestKeyExe() { return UnixToWinePath(Env(L"MNEMORA_TESTKEY_EXE")); }

std::wstring TempFolder() {
    wchar_t buf[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, buf);
    std::wstring t(buf, n);
    if (!t.empty() && t.back() != L'\\') t += L'\\';
    return t;
}

std::wstring PagePath() { return TempFolder() + L"Mnemora_Autoupdate_.html"; }

// Hand-over copies and scripts in private folders of the temporary folder.
// (The emptied folders themselves stay under Wine, whose cmd keeps a running
// script open, so the script's last line cannot remove its folder there.)
std::vector<std::wstring> UpdateFilesInTemp() {
    std::vector<std::wstring> found;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((TempFolder() + L"Mnemora-*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return found;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        const std::wstring dir = TempFolder() + fd.cFileName;
        for (const wchar_t* name : {L"Mnemora_Autoupdate.exe", L"Mnemora_Autoupdate.exe_selfdestruct.bat"}) {
            const std::wstring p = dir + L"\\" + name;
            if (GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES) found.push_back(p);
        }
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return found;
}

std::wstring ImageOfWindow(HWND w) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!p) return {};
    wchar_t buf[MAX_PATH * 2];
    DWORD n = MAX_PATH * 2;
    std::wstring image = QueryFullProcessImageNameW(p, 0, buf, &n) ? std::wstring(buf, n) : std::wstring();
    CloseHandle(p);
    return image;
}

struct AnySearch {
    WindowPred pred;
    std::vector<HWND> found;
};
BOOL CALLBACK CollectWindow(HWND w, LPARAM lp) {
    auto* s = reinterpret_cast<AnySearch*>(lp);
    if (s->pred(w)) s->found.push_back(w);
    return TRUE;
}
// Top-level windows of any process.
std::vector<HWND> AllWindows(const WindowPred& pred) {
    AnySearch s{pred, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&s));
    return s.found;
}
HWND WaitForAnyWindow(const WindowPred& pred, DWORD ms) {
    HWND found = nullptr;
    WaitUntil([&] {
        auto all = AllWindows(pred);
        found = all.empty() ? nullptr : all.front();
        return found != nullptr;
    }, ms, 100);
    return found;
}

WindowPred RunsFrom(const std::wstring& exe) {
    return [exe](HWND w) { return lstrcmpiW(ImageOfWindow(w).c_str(), exe.c_str()) == 0; };
}

// Ends every process with a window that runs from exe (the restarted program
// is started by Explorer, outside the driver's job).
void EndProgramsFrom(const std::wstring& exe) {
    for (HWND w : AllWindows(RunsFrom(exe))) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (HANDLE p = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
            TerminateProcess(p, 0);
            WaitForSingleObject(p, 5000);
            CloseHandle(p);
        }
    }
}

// Puts text on the clipboard and gives the previous text back on destruction.
class ClipboardText {
public:
    ClipboardText() {
        if (!OpenClipboard(nullptr)) return;
        if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
            if (auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
                saved_ = std::wstring(p, wcsnlen(p, GlobalSize(h) / sizeof(wchar_t)));
                hadText_ = true;
                GlobalUnlock(h);
            }
        }
        CloseClipboard();
    }
    ~ClipboardText() {
        if (hadText_) Put(saved_);
        else if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
    }
    ClipboardText(const ClipboardText&) = delete;
    ClipboardText& operator=(const ClipboardText&) = delete;

    static bool Put(const std::wstring& text) {
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (OpenClipboard(nullptr)) break;
            if (attempt == 49) return false;
            Sleep(20);
        }
        EmptyClipboard();
        HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
        bool ok = false;
        if (g) {
            auto* p = static_cast<wchar_t*>(GlobalLock(g));
            std::copy(text.begin(), text.end(), p);
            p[text.size()] = 0;
            GlobalUnlock(g);
            ok = SetClipboardData(CF_UNICODETEXT, g) != nullptr;
            if (!ok) GlobalFree(g);
        }
        CloseClipboard();
        return ok;
    }

private:
    std::wstring saved_;
    bool hadText_ = false;
};

// Wine has no browser: while a test runs, pages open with a program that
// just exits. Wine's shell reads the machine's class keys only; they get
// their earlier state back.
class StandInBrowser {
public:
    StandInBrowser() {
        HKEY key = nullptr;
        DWORD disposition = 0;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kExtKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition))
            return;
        created_ = disposition == REG_CREATED_NEW_KEY;
        wchar_t buf[256];
        DWORD size = sizeof(buf);
        DWORD type = 0;
        if (!created_ && RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) == 0 &&
            type == REG_SZ) {
            saved_ = std::wstring(buf, wcsnlen(buf, size / sizeof(wchar_t)));
            hadValue_ = true;
        }
        SetDefault(key, kProgId);
        RegCloseKey(key);
        HKEY command = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kCommandKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &command,
                            nullptr) == 0) {
            wchar_t sys[MAX_PATH];
            GetSystemDirectoryW(sys, MAX_PATH);
            SetDefault(command, L"\"" + std::wstring(sys) + L"\\cmd.exe\" /c exit \"%1\"");
            RegCloseKey(command);
        }
    }
    ~StandInBrowser() {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kProgKey);
        if (created_) {
            RegDeleteTreeW(HKEY_LOCAL_MACHINE, kExtKey);
        } else if (HKEY key = nullptr; RegOpenKeyExW(HKEY_LOCAL_MACHINE, kExtKey, 0, KEY_ALL_ACCESS, &key) == 0) {
            if (hadValue_) SetDefault(key, saved_);
            else RegDeleteValueW(key, nullptr);
            RegCloseKey(key);
        }
    }
    StandInBrowser(const StandInBrowser&) = delete;
    StandInBrowser& operator=(const StandInBrowser&) = delete;

private:
    static void SetDefault(HKEY key, const std::wstring& v) {
        RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                       static_cast<DWORD>((v.size() + 1) * sizeof(wchar_t)));
    }
    static constexpr wchar_t kExtKey[] = L"Software\\Classes\\.html";
    static constexpr wchar_t kProgId[] = L"Mnemora.E2E.StandInBrowser";
    static constexpr wchar_t kProgKey[] = L"Software\\Classes\\Mnemora.E2E.StandInBrowser";
    static constexpr wchar_t kCommandKey[] = L"Software\\Classes\\Mnemora.E2E.StandInBrowser\\shell\\open\\command";
    std::wstring saved_;
    bool created_ = false;
    bool hadValue_ = false;
};

std::string HiddenValue(const std::string& page, const std::string& name) {
    const std::string key = "name='" + name + "' value=\"";
    const size_t at = page.find(key);
    if (at == std::string::npos) return {};
    const size_t start = at + key.size();
    return page.substr(start, page.find('"', start) - start);
}

std::string SignedVector(const wchar_t* name) {
    return ReadFileBytes(BuildDir() + L"\\gen\\update-vectors\\" + name).value_or("");
}

// The answer of the maker's page for the request in the page, around a signed body.
std::wstring AnswerFor(const std::string& page, const std::string& signedBody) {
    const std::string token = HiddenValue(page, "time");
    const uint32_t t = ReadTokenEcho(token);
    const std::u16string echo = TokenDecimal(TokenEcho(t));
    std::string a = "Mnemora update answer\r\nIhre_SHA=" + HiddenValue(page, "Ihre_SHA") + "\r\n";
    a += "time_base_64=" + Base64Encode(token) + "\r\n";
    a += "time_base_64_2=" + Base64Encode(std::string(echo.begin(), echo.end())) + "\r\n";
    a += signedBody;
    return Widen(a);
}

std::string Boxes(DWORD pid) {
    std::string out;
    for (HWND w : TopLevelWindows(pid))
        if (ClassNameOf(w) == L"#32770") out += "  box text: " + Narrow(MessageBoxText(w)) + "\n";
    return out;
}

std::string AllBoxes() {
    std::string out;
    for (HWND w : AllWindows(DialogClass())) out += "  box \"" + Narrow(TextOf(w)) + "\": " + Narrow(MessageBoxText(w)) + "\n";
    return out;
}

class AutoupdateE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(TestKeyExe().empty()) << "MNEMORA_TESTKEY_EXE is not set";
        genuine_ = SignedVector(L"testkey-exe.txt");
        ASSERT_FALSE(genuine_.empty());
        newBytes_ = ReadFileBytes(TestKeyExe()).value_or("");
        ASSERT_FALSE(newBytes_.empty());
        // The "old" program: the same build with one byte of its PE time stamp changed.
        const std::wstring dir = FreshWorkDir(L"update test") + L"\\My Apps";
        ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
        path_ = dir + L"\\Mnemora.exe";
        oldBytes_ = newBytes_;
        const uint32_t peOffset = *reinterpret_cast<const uint32_t*>(oldBytes_.data() + 0x3c);
        oldBytes_[peOffset + 8] = static_cast<char>(oldBytes_[peOffset + 8] ^ 0x5a);
        ASSERT_TRUE(WriteFileBytes(path_, oldBytes_));
        backup_ = dir + L"\\Mnemora_1.06.exe";
        DeleteFileW(PagePath().c_str());
        before_ = UpdateFilesInTemp();
    }
    void TearDown() override {
        EndProgramsFrom(path_);
        SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
    }

    // Starts the old program, sends "Auto Update", checks the page and the countdown.
    HWND StartAndRequest(Process& p, std::string& page) {
        p = Process::Start(path_, L"");
        HWND main = WaitForWindow(p.Pid(), VisibleMainDialog(), kWindowMs);
        if (!main) {
            ADD_FAILURE() << "no main window:\n" << Describe(p.Pid());
            return nullptr;
        }
        PostCommand(main, 44992);
        bool saw89 = false;
        WaitUntil([&] {
            saw89 = saw89 || TextOf(main) == L"Autoupdate: 89";
            return saw89;
        }, kChangeMs, 20);
        EXPECT_TRUE(saw89) << "title: " << Narrow(TextOf(main)) << "\n" << Describe(p.Pid()) << Boxes(p.Pid());
        page = ReadFileBytes(PagePath()).value_or("");
        EXPECT_EQ(HiddenValue(page, "Version"), "1.06");
        EXPECT_EQ(HiddenValue(page, "Unicode"), "1");
        EXPECT_EQ(HiddenValue(page, "Portable"), "0");
        EXPECT_EQ(HiddenValue(page, "X64"), "0");
        EXPECT_EQ(HiddenValue(page, "Passiv_Autoupdate"), "YES");
        EXPECT_FALSE(HiddenValue(page, "LangName").empty());
        EXPECT_EQ(HiddenValue(page, "Ihre_SHA").size(), 64u);
        EXPECT_FALSE(HiddenValue(page, "time").empty());
        EXPECT_NE(page.find("?seite=Microsoft/Mnemora/Autoupdate' method=post>"), std::string::npos) << page;
        return main;
    }

    // Pastes the genuine answer and waits for the hand-over copy's question.
    HWND PasteGenuineAndWaitForQuestion(Process& old, const std::string& page, ClipboardText&) {
        EXPECT_TRUE(ClipboardText::Put(AnswerFor(page, genuine_)));
        // The old program starts the copy and quits.
        EXPECT_TRUE(old.WaitExit(kUpdateMs).has_value()) << Describe(old.Pid());
        HWND question = WaitForAnyWindow(AllOf({DialogClass(), TitleIs(L"1.06 > 1.06"), Visible()}), kUpdateMs);
        if (!question) ADD_FAILURE() << "no hand-over question";
        else
            EXPECT_NE(MessageBoxText(question).find(L"Autoupdate: 1.06 > 1.06?\n\n" + path_ + L"\nBackup:\n" + backup_),
                      std::wstring::npos)
                << Narrow(MessageBoxText(question));
        return question;
    }

    // The program runs again from its path, the copy and its script are gone.
    void ExpectRestartedAndCleanedUp() {
        HWND again = WaitForAnyWindow(AllOf({MainDialog(), RunsFrom(path_)}), kUpdateMs);
        EXPECT_TRUE(again) << "the program did not start again from " << Narrow(path_);
        EXPECT_TRUE(WaitUntil([&] { return UpdateFilesInTemp() == before_; }, kUpdateMs, 250))
            << "left in the temporary folder: " << UpdateFilesInTemp().size();
    }

    void ExpectSignatureRefused(const wchar_t* vector, const wchar_t* screenshot);

    // The old program in a sibling folder of the given name instead.
    void MoveProgramTo(const std::wstring& folderName) {
        const std::wstring work = path_.substr(0, path_.rfind(L'\\', path_.rfind(L'\\') - 1));
        const std::wstring dir = work + L"\\" + folderName;
        ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
        DeleteFileW(path_.c_str());
        path_ = dir + L"\\Mnemora.exe";
        backup_ = dir + L"\\Mnemora_1.06.exe";
        ASSERT_TRUE(WriteFileBytes(path_, oldBytes_));
    }

    StandInBrowser browser_;
    std::string genuine_, newBytes_, oldBytes_;
    std::wstring path_, backup_;
    std::vector<std::wstring> before_;
};

// Signed with a key the program does not carry, or with its own key for the
// other architecture (an x86 response to the x64 program, or the reverse).
TEST_F(AutoupdateE2E, ForgedAnswerShowsTheSignatureErrorAndStartsNothing) {
    ExpectSignatureRefused(L"testkey-exe-other.txt", L"autoupdate_signature_error");
}

TEST_F(AutoupdateE2E, AnswerSignedForTheOtherArchitectureIsRefused) {
    ExpectSignatureRefused(L"otherarch-untimed.txt", nullptr);
}

void AutoupdateE2E::ExpectSignatureRefused(const wchar_t* vector, const wchar_t* screenshot) {
    ClipboardText clip;
    Process p;
    std::string page;
    HWND main = StartAndRequest(p, page);
    ASSERT_TRUE(main);
    ASSERT_TRUE(ClipboardText::Put(AnswerFor(page, SignedVector(vector))));
    HWND box = WaitForWindow(p.Pid(), AllOf({DialogClass(), Visible(), [](HWND w) {
                                             return MessageBoxText(w).find(L"(4) signature") != std::wstring::npos;
                                         }}), kChangeMs);
    ASSERT_TRUE(box) << Describe(p.Pid());
    if (screenshot) Screenshot(box, screenshot);
    EXPECT_EQ(MessageBoxText(box), L"AutoUpdate-Error  (4) signature");
    EXPECT_EQ(UpdateFilesInTemp(), before_);
    ClickButton(box, IDOK);
    EXPECT_TRUE(WaitUntil([&] { return TextOf(main).rfind(L"Mnemora 1.06", 0) == 0; }, kChangeMs));
    EXPECT_TRUE(p.Running());
    EXPECT_TRUE(ReadFileBytes(path_) == oldBytes_) << "the program was changed";
    EXPECT_TRUE(AllWindows(AllOf({DialogClass(), TitleIs(L"1.06 > 1.06")})).empty());
}

TEST_F(AutoupdateE2E, GenuineAnswerHandsOverBacksUpReplacesAndRestarts) {
    ClipboardText clip;
    Process old;
    std::string page;
    ASSERT_TRUE(StartAndRequest(old, page));
    HWND question = PasteGenuineAndWaitForQuestion(old, page, clip);
    ASSERT_TRUE(question);
    Screenshot(question, L"autoupdate_handover_question");
    // The user starts the old program again meanwhile: the hand-over ends it before replacing.
    Process meanwhile = Process::Start(path_, L"");
    ASSERT_TRUE(WaitForWindow(meanwhile.Pid(), VisibleMainDialog(), kWindowMs)) << Describe(meanwhile.Pid());
    ClickButton(question, IDYES);
    EXPECT_TRUE(meanwhile.WaitExit(kUpdateMs).has_value()) << "the running instance was not ended";
    meanwhile = Process();  // let go of the ended process (Wine keeps its image while a handle is open)
    EXPECT_TRUE(WaitUntil([&] { return ReadFileBytes(path_) == newBytes_; }, kUpdateMs, 200))
        << "not replaced; windows:\n" << Describe(0) << AllBoxes();
    EXPECT_TRUE(ReadFileBytes(backup_) == oldBytes_) << "backup does not hold the old bytes";
    ExpectRestartedAndCleanedUp();
}

// Another process of the user, while the question waits, renames the running
// hand-over copy and puts its own program under that name. What is installed
// is still the checked program.
TEST_F(AutoupdateE2E, CopySwappedWhileTheQuestionWaitsIsNotWhatIsInstalled) {
    ClipboardText clip;
    Process old;
    std::string page;
    ASSERT_TRUE(StartAndRequest(old, page));
    HWND question = PasteGenuineAndWaitForQuestion(old, page, clip);
    ASSERT_TRUE(question);
    std::vector<std::wstring> copies;
    for (const std::wstring& f : UpdateFilesInTemp())
        if (std::find(before_.begin(), before_.end(), f) == before_.end() && f.ends_with(L".exe")) copies.push_back(f);
    ASSERT_EQ(copies.size(), 1u);
    const std::wstring copy = copies[0];
    const std::wstring moved = copy + L".moved";
    // Another runnable program: the same build with another byte of its time stamp changed.
    std::string planted = newBytes_;
    const uint32_t peOffset = *reinterpret_cast<const uint32_t*>(planted.data() + 0x3c);
    planted[peOffset + 9] = static_cast<char>(planted[peOffset + 9] ^ 0x21);
    const bool renamed = MoveFileExW(copy.c_str(), moved.c_str(), 0) != FALSE;
    if (renamed) WriteFileBytes(copy, planted);
    ClickButton(question, IDYES);
    EXPECT_TRUE(WaitUntil([&] { return ReadFileBytes(path_) == newBytes_; }, kUpdateMs, 200))
        << "not the checked program; planted: " << (ReadFileBytes(path_) == planted) << "\n" << AllBoxes();
    EXPECT_FALSE(renamed);
    EXPECT_TRUE(ReadFileBytes(backup_) == oldBytes_) << "backup does not hold the old bytes";
    ExpectRestartedAndCleanedUp();
    if (renamed) {
        EndProgramsFrom(copy);
        DeleteFileW(moved.c_str());
        DeleteFileW(copy.c_str());
    }
}

// The restart goes through Explorer, which expands %NAME% in what it is
// given: a program in a folder whose name holds "%" is not handed over, and
// the program its expanded name would reach does not start.
TEST_F(AutoupdateE2E, ProgramInAFolderWithAPercentSignIsRefusedAndNothingElseStarts) {
    const std::wstring work = path_.substr(0, path_.rfind(L'\\', path_.rfind(L'\\') - 1));
    const std::wstring decoyDir = work + L"\\odd Windows_NT ^x & !y! dir";
    ASSERT_TRUE(CreateDirectoryW(decoyDir.c_str(), nullptr));
    const std::wstring decoy = decoyDir + L"\\Mnemora.exe";
    ASSERT_TRUE(WriteFileBytes(decoy, oldBytes_));
    MoveProgramTo(L"odd %OS% ^x & !y! dir");
    ClipboardText clip;
    Process old;
    std::string page;
    ASSERT_TRUE(StartAndRequest(old, page));
    ASSERT_TRUE(ClipboardText::Put(AnswerFor(page, genuine_)));
    EXPECT_TRUE(old.WaitExit(kUpdateMs).has_value()) << Describe(old.Pid());
    HWND refused = WaitForAnyWindow(AllOf({DialogClass(), Visible(), [](HWND w) {
                                         return MessageBoxText(w) == L"Bad-Autoupdate-2";
                                     }}), kUpdateMs);
    ASSERT_TRUE(refused) << AllBoxes();
    ClickButton(refused, IDOK);
    EXPECT_TRUE(WaitUntil([&] { return UpdateFilesInTemp() == before_; }, kUpdateMs, 250));
    // Whatever was to start has had its time.
    Sleep(2000);
    EXPECT_TRUE(AllWindows(RunsFrom(decoy)).empty()) << "the decoy started";
    EXPECT_TRUE(AllWindows(RunsFrom(path_)).empty());
    EXPECT_TRUE(ReadFileBytes(path_) == oldBytes_) << "the program was changed";
    EndProgramsFrom(decoy);
}

// Other characters a shell would read (^ & !) reach Explorer as they are.
TEST_F(AutoupdateE2E, ProgramInAFolderWithCaretAmpersandAndBangIsRestartedFromItsPath) {
    MoveProgramTo(L"odd ^x & !y! dir");
    ClipboardText clip;
    Process old;
    std::string page;
    ASSERT_TRUE(StartAndRequest(old, page));
    HWND question = PasteGenuineAndWaitForQuestion(old, page, clip);
    ASSERT_TRUE(question);
    ClickButton(question, IDYES);
    EXPECT_TRUE(WaitUntil([&] { return ReadFileBytes(path_) == newBytes_; }, kUpdateMs, 200)) << AllBoxes();
    ExpectRestartedAndCleanedUp();
}

TEST_F(AutoupdateE2E, AnsweringNoStartsTheOldProgramUnchanged) {
    ClipboardText clip;
    Process old;
    std::string page;
    ASSERT_TRUE(StartAndRequest(old, page));
    HWND question = PasteGenuineAndWaitForQuestion(old, page, clip);
    ASSERT_TRUE(question);
    ClickButton(question, IDNO);
    ExpectRestartedAndCleanedUp();
    EXPECT_TRUE(ReadFileBytes(path_) == oldBytes_) << "the program was changed";
    EXPECT_EQ(GetFileAttributesW(backup_.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(AutoupdateE2E, ReadOnlyProgramIsReportedAndKept) {
    ClipboardText clip;
    Process old;
    std::string page;
    ASSERT_TRUE(StartAndRequest(old, page));
    ASSERT_TRUE(SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_READONLY));
    HWND question = PasteGenuineAndWaitForQuestion(old, page, clip);
    ASSERT_TRUE(question);
    ClickButton(question, IDYES);
    HWND failed = WaitForAnyWindow(AllOf({DialogClass(), Visible(), [](HWND w) {
                                        return MessageBoxText(w).find(L"could not be installed") != std::wstring::npos;
                                    }}), kUpdateMs);
    ASSERT_TRUE(failed);
    Screenshot(failed, L"autoupdate_not_installed");
    EXPECT_NE(MessageBoxText(failed).find(path_), std::wstring::npos);
    ClickButton(failed, IDOK);
    ExpectRestartedAndCleanedUp();
    EXPECT_TRUE(ReadFileBytes(path_) == oldBytes_) << "the program was changed";
}

}  // namespace
