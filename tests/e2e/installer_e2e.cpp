// The installer and uninstaller of the real Mnemora.exe, driven from outside:
// install into a folder with a space, Wine's own uninstaller lists and starts
// the registered uninstall, the two-stage uninstall removes everything it
// made and then itself, and a copy that was never installed deletes itself
// without touching look-alike files beside it.
#include <gtest/gtest.h>

#include <shlobj.h>
#include <tlhelp32.h>

#include <memory>
#include <set>
#include <vector>

#include "driver.h"
#include "support.h"
#include "main_window.h"

using namespace e2e;

namespace {

// These ids must match the dialogs and commands of the exe under test, because the tests reach its
// controls from another process by number only.
constexpr int kFolderBox = 1000;
constexpr int kLanguageBox = 1002;
constexpr int kAllUsersBox = 1042;
constexpr int kCmdUninstallThisCopy = 44993;
// Upper limit for removals that finish in the background; the waits poll and return as soon as
// their condition holds.
constexpr DWORD kGoneMs = 15000;
constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Mnemora";
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// --- Restoring what the tests touch in the shared prefix -------------------

// A registry key's values (one level), put back as they were on destruction.
class KeyBackup {
public:
    // The values are read at construction, so the object must exist before a test changes the key.
    // A key that is absent now is simply deleted again later.
    KeyBackup(HKEY root, std::wstring path) : root_(root), path_(std::move(path)) {
        HKEY key = nullptr;
        existed_ = RegOpenKeyExW(root_, path_.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
        if (!existed_) return;
        for (DWORD i = 0;; ++i) {
            wchar_t name[512];
            DWORD nameLen = 512, type = 0, size = 0;
            // The first call passes no data buffer and only learns the type and size; the second
            // fetches the bytes. nameLen is reset in between because the call overwrites it with
            // the length found. Any error, normally the end of the list, stops the loop.
            if (RegEnumValueW(key, i, name, &nameLen, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
            Value v{name, type, std::vector<BYTE>(size)};
            nameLen = 512;
            RegEnumValueW(key, i, name, &nameLen, nullptr, &type, v.data.data(), &size);
            values_.push_back(std::move(v));
        }
        RegCloseKey(key);
    }
    // The key is deleted before it is rebuilt, so values a test added do not survive beside the
    // saved ones.
    ~KeyBackup() {
        RegDeleteTreeW(root_, path_.c_str());
        RegDeleteKeyW(root_, path_.c_str());
        if (!existed_) return;
        HKEY key = nullptr;
        if (RegCreateKeyExW(root_, path_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
            return;
        for (const Value& v : values_)
            RegSetValueExW(key, v.name.c_str(), 0, v.type, v.data.data(), static_cast<DWORD>(v.data.size()));
        RegCloseKey(key);
    }

private:
    // Type and raw bytes are kept as read, so strings, numbers and binary values all go back
    // without conversion.
    struct Value {
        std::wstring name;
        DWORD type;
        std::vector<BYTE> data;
    };
    HKEY root_;
    std::wstring path_;
    bool existed_ = false;
    std::vector<Value> values_;
};

// A file's bytes, put back (or the file removed) on destruction.
class FileBackup {
public:
    // bytes_ reads through path_ and not the parameter, which has been moved from by then. This
    // relies on path_ being declared before bytes_, as members are initialised in declaration
    // order.
    explicit FileBackup(std::wstring path) : path_(std::move(path)), bytes_(ReadFileBytes(path_)) {}
    ~FileBackup() {
        // A read-only file could be neither overwritten nor deleted, so the attribute is cleared
        // first. If the file is gone, the call just fails.
        SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (bytes_) WriteFileBytes(path_, *bytes_);
        else DeleteFileW(path_.c_str());
    }

private:
    std::wstring path_;
    std::optional<std::string> bytes_;
};

// FALSE asks not to create the folder; a failed lookup gives an empty string.
std::wstring ShellFolder(int csidl) {
    wchar_t buf[MAX_PATH] = {};
    return SHGetSpecialFolderPathW(nullptr, buf, csidl, FALSE) ? buf : L"";
}

// Everything an installation or uninstallation may touch outside its folder.
class PrefixBackup {
public:
    PrefixBackup() {
        // An installation may register for the current user or for all users, so both roots are
        // covered. The uninstall key is saved whole, but in the Run key, which other programs
        // share, only the one value is.
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            keys_.push_back(std::make_unique<KeyBackup>(root, kUninstallKey));
            values_.push_back(std::make_unique<ValueBackup>(root, kRunKey, L"Mnemora"));
        }
        // No browser opens during the tests: Wine's browser hand-over finds none.
        values_.push_back(std::make_unique<ValueBackup>(HKEY_CURRENT_USER, L"Software\\Wine\\WineBrowser", L"Browsers"));
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\WineBrowser", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                            nullptr) == ERROR_SUCCESS) {
            const wchar_t none[] = L"mnemora-e2e-no-browser";
            // The size is in bytes and includes the terminating NUL, as REG_SZ data should. The
            // ValueBackup above must come before this write, or it would save the test's own
            // value.
            RegSetValueExW(key, L"Browsers", 0, REG_SZ, reinterpret_cast<const BYTE*>(none), sizeof(none));
            RegCloseKey(key);
        }
        for (int csidl : {CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_STARTMENU, CSIDL_COMMON_STARTMENU})
            files_.push_back(std::make_unique<FileBackup>(ShellFolder(csidl) + L"\\Mnemora.lnk"));
        for (int csidl : {CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS}) {
            const std::wstring folder = ShellFolder(csidl) + L"\\Mnemora";
            // The folders are remembered so that the destructor can remove them once the links
            // inside have been dealt with.
            programFolders_.push_back(folder);
            files_.push_back(std::make_unique<FileBackup>(folder + L"\\Mnemora.lnk"));
        }
        const std::wstring appData = ShellFolder(CSIDL_APPDATA) + L"\\Mnemora";
        // The settings file can only be put back into a folder that exists. If it is already
        // there, the call fails without effect.
        CreateDirectoryW(appData.c_str(), nullptr);
        files_.push_back(std::make_unique<FileBackup>(appData + L"\\Mnemora.ini"));
    }
    ~PrefixBackup() {
        // Files go first, since RemoveDirectoryW takes only empty folders: a folder whose link was
        // restored stays, one left empty goes. The registry backups run after this body, when the
        // members are destroyed.
        files_.clear();
        for (const auto& f : programFolders_) RemoveDirectoryW(f.c_str());
    }

private:
    std::vector<std::unique_ptr<KeyBackup>> keys_;
    std::vector<std::unique_ptr<ValueBackup>> values_;
    std::vector<std::unique_ptr<FileBackup>> files_;
    std::vector<std::wstring> programFolders_;
};

// --- Processes and windows of any process ----------------------------------

// Lower-case file names of every running process.
std::multiset<std::wstring> ProcessNames() {
    std::multiset<std::wstring> names;
    for (const auto& [name, pid] : Processes()) names.insert(name);
    return names;
}
// Matching is by file name alone, in any folder and for any parent, so an unrelated process of the
// same name counts too. The argument may be in any case.
bool ProcessRuns(const std::wstring& name) { return ProcessNames().count(Lower(name)) > 0; }

// Carries the predicate into the EnumWindows callback and the first match back out through its
// single LPARAM.
struct FindAny {
    const WindowPred* pred;
    HWND found;
};
BOOL CALLBACK FindAnyProc(HWND h, LPARAM lp) {
    auto* f = reinterpret_cast<FindAny*>(lp);
    // TRUE continues the enumeration and FALSE ends it, so the first matching window wins.
    if (!(*f->pred)(h)) return TRUE;
    f->found = h;
    return FALSE;
}
// Serves where the process id is unknown, as with a program started by the installer or by Wine's
// uninstaller. Each poll enumerates afresh, and the result is null after the timeout. Callers that
// poll themselves pass 1 ms for a quick look.
HWND WaitForAnyWindow(const WindowPred& pred, DWORD timeoutMs) {
    HWND found = nullptr;
    WaitUntil(
        [&] {
            FindAny f{&pred, nullptr};
            EnumWindows(FindAnyProc, reinterpret_cast<LPARAM>(&f));
            found = f.found;
            return found != nullptr;
        },
        timeoutMs, 100);
    return found;
}

// Gives the full path of the program that owns the window, or an empty string if the process
// cannot be opened or queried. The window must still exist, so callers ask before they close it.
std::wstring ImageOf(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!p) return {};
    wchar_t buf[MAX_PATH * 2] = {};
    // Holds the buffer size in characters going in and the length of the path coming out.
    DWORD n = MAX_PATH * 2;
    const bool ok = QueryFullProcessImageNameW(p, 0, buf, &n) != FALSE;
    CloseHandle(p);
    return ok ? std::wstring(buf, n) : std::wstring();
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsEmptyOrGone(const std::wstring& folder) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
    // A folder that does not exist has nothing to enumerate and counts as gone.
    if (h == INVALID_HANDLE_VALUE) return true;
    bool empty = true;
    do {
        const std::wstring name = fd.cFileName;
        // The entries for the folder itself and its parent are listed even in an empty folder, so
        // they do not count.
        if (name != L"." && name != L"..") empty = false;
    } while (empty && FindNextFileW(h, &fd));
    FindClose(h);
    return empty;
}

// Without a backslash find_last_of gives npos, and substr then returns the whole string unchanged.
std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }

std::wstring SystemFolder() {
    wchar_t buf[MAX_PATH] = {};
    GetSystemDirectoryW(buf, MAX_PATH);
    return buf;
}

// Runs a program to its end and returns what it printed (and its exit code,
// STILL_ACTIVE when it had not ended after 30 s).
std::string RunAndCapture(const std::wstring& exe, const std::wstring& args, DWORD* exitCode = nullptr) {
    // TRUE makes both pipe ends inheritable, which the child needs for its output handle.
    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, &sa, 0)) return {};
    // The read end stays private to this process; the child needs only the write end.
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = write;
    si.hStdError = write;
    PROCESS_INFORMATION pi{};
    // The program is quoted because its path may contain spaces. CreateProcessW may write into the
    // command line, so it has to be a modifiable string and not a literal.
    std::wstring cmd = L"\"" + exe + L"\" " + args;
    const bool started = CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    // Our copy of the write end must be closed before reading. While it is open the pipe has a
    // writer, and ReadFile would wait forever instead of reporting the end.
    CloseHandle(write);
    std::string out;
    if (started) {
        char buf[4096];
        DWORD got = 0;
        while (ReadFile(read, buf, sizeof(buf), &got, nullptr) && got) out.append(buf, got);
        // The output can end a little before the process does, so the exit code is asked for only
        // after this wait.
        WaitForSingleObject(pi.hProcess, 30000);
        // If the program did not start, exitCode keeps whatever the caller put there.
        if (exitCode && !GetExitCodeProcess(pi.hProcess, exitCode)) *exitCode = STILL_ACTIVE;
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    CloseHandle(read);
    return out;
}

std::wstring RegText(HKEY root, const wchar_t* key, const wchar_t* name) {
    wchar_t buf[2048] = {};
    // One character is held back, so the zeroed buffer stays terminated. A missing value and one
    // that is not REG_SZ both read as empty, which the tests use to see that a value is gone.
    DWORD size = sizeof(buf) - sizeof(wchar_t);
    if (RegGetValueW(root, key, name, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS) return {};
    return buf;
}

bool KeyExists(HKEY root, const wchar_t* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

void SetText(HWND control, const std::wstring& text) {
    // The message is sent directly because SetWindowTextW cannot change a control in another
    // process.
    Send(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Picks the language box's entry and tells the dialog, as a mouse choice does.
void ChooseLanguage(HWND dialog, int entry) {
    HWND box = GetDlgItem(dialog, kLanguageBox);
    // CB_SETCURSEL raises no notification of its own, so without the WM_COMMAND after it the
    // dialog would keep its old language.
    Send(box, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
    Send(dialog, WM_COMMAND, MAKEWPARAM(kLanguageBox, CBN_SELENDOK), reinterpret_cast<LPARAM>(box));
}

// Only the start of the title is compared. The Japanese test finds the installer with the same
// prefix, so that part of the title must not depend on the language.
WindowPred InstallerDialog() { return AllOf({DialogClass(), TitleStartsWith(L"Micro Install"), Visible()}); }
WindowPred UninstallerDialog() { return AllOf({DialogClass(), TitleStartsWith(L"Davov Aruzaruru"), Visible()}); }

class InstallerE2E : public ::testing::Test {
protected:
    // A fatal failure here skips the test body. The wait for cmd.exe matters because tests end by
    // checking that none is left, and an old one would be blamed on the wrong test.
    void SetUp() override {
        ASSERT_FALSE(ExePath().empty()) << "MNEMORA_EXE is not set";
        ASSERT_FALSE(BuildDir().empty()) << "MNEMORA_BUILD is not set";
        // An earlier test's self-removal script may still be finishing.
        ASSERT_TRUE(WaitUntil([] { return !ProcessRuns(L"cmd.exe"); }, kGoneMs, 200)) << "a cmd.exe runs before the test";
    }
    // As a fixture member it is built before SetUp and destroyed after each test, including one
    // that stopped at a failed ASSERT.
    PrefixBackup backup_;
};

}  // namespace

// Follows one installation through its whole life: dialog, installed copy and its registration,
// Wine's list, removal through the registered command, and finally the cleanup of the second
// stage's own copy.
TEST_F(InstallerE2E, InstallsIntoAFolderWithASpaceAndWinesUninstallerRemovesItAll) {
    const std::wstring setup = CopyExe(L"Mnemora_Setup.exe");
    ASSERT_FALSE(setup.empty());
    const std::wstring work = FolderOf(setup);
    // The space in "inst dir" is the point of the test: Windows tries an unquoted command line
    // piece by piece and would reach inst.exe in the work folder first.
    const std::wstring target = work + L"\\inst dir\\Mnemora";
    const std::wstring exe = target + L"\\Mnemora.exe";
    // What an unquoted "...\inst dir\Mnemora\Mnemora.exe" would start first.
    ASSERT_TRUE(CopyFileW(ExePath().c_str(), (work + L"\\inst.exe").c_str(), FALSE));

    Process installer = Process::Start(setup, L"");
    ASSERT_TRUE(installer.Valid());
    HWND dlg = WaitForWindow(installer.Pid(), InstallerDialog(), kWindowMs);
    ASSERT_NE(dlg, nullptr) << Describe(installer.Pid());
    // The same exe shows its main window under other names; started as Mnemora_Setup.exe without
    // arguments it must show the installer alone.
    EXPECT_EQ(FindWindowOf(installer.Pid(), MainDialog()), nullptr);
    EXPECT_EQ(ControlText(dlg, IDOK), L"Install");
    Screenshot(dlg, L"installer_dialog_en");

    SetText(GetDlgItem(dlg, kFolderBox), target);
    // The box has to be read before the click, because the dialog is gone afterwards. Its state
    // decides which registry root and which shortcut folders are checked later; no answer counts
    // as unchecked.
    const bool allUsers = Send(GetDlgItem(dlg, kAllUsersBox), BM_GETCHECK, 0, 0).value_or(0) == BST_CHECKED;
    const HKEY root = allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    ASSERT_TRUE(ClickButton(dlg, IDOK));
    auto code = installer.WaitExit(kExitMs);
    ASSERT_TRUE(code.has_value()) << "installer still open:\n" << Describe(installer.Pid());
    EXPECT_EQ(*code, 0u);

    // The installed copy starts and shows its main window.
    HWND main = WaitForAnyWindow(AllOf({VisibleMainDialog(), [&](HWND h) { return Lower(ImageOf(h)) == Lower(exe); }}),
                                 kWindowMs);
    ASSERT_NE(main, nullptr) << "the installed copy's main window did not appear";
    EXPECT_EQ(ReadFileBytes(exe), ReadFileBytes(ExePath()));
    const auto record = ReadFileBytes(target + L"\\Mnemora_Uninstall.ini");
    ASSERT_TRUE(record.has_value());
    // These two bytes are the UTF-16 little-endian byte order mark.
    EXPECT_EQ(record->substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(RegText(root, kUninstallKey, L"UninstallString"), L"\"" + exe + L"\" -?uninstall");
    // rfind with position 0 tests for a prefix: the Run entry must begin with the quoted path, and
    // arguments may follow.
    EXPECT_EQ(RegText(HKEY_CURRENT_USER, kRunKey, L"Mnemora").rfind(L"\"" + exe + L"\"", 0), 0u);

    // Wine's own uninstaller lists the registration.
    const std::string list = RunAndCapture(SystemFolder() + L"\\uninstaller.exe", L"--list");
    EXPECT_NE(list.find("Mnemora"), std::string::npos) << list;

    DWORD mainPid = 0;
    GetWindowThreadProcessId(main, &mainPid);
    // The handle is opened before the exit command is posted. It stays valid after the process
    // ends, while an id looked up later might no longer exist.
    HANDLE mainProcess = OpenProcess(SYNCHRONIZE, FALSE, mainPid);
    Post(main, WM_SYSCOMMAND, kSysCmdExit, 0);
    if (mainProcess) {
        EXPECT_EQ(WaitForSingleObject(mainProcess, kExitMs), WAIT_OBJECT_0);
        CloseHandle(mainProcess);
    }

    // Wine's uninstaller starts the registered command: the quoted program,
    // never the planted inst.exe, and the second stage's dialog appears.
    Process remover = Process::Start(SystemFolder() + L"\\uninstaller.exe", L"--remove Mnemora");
    ASSERT_TRUE(remover.Valid());
    bool plantedRan = false;
    HWND un = nullptr;
    WaitUntil(
        [&] {
            // The result is accumulated over all polls, since inst.exe could start and end again
            // before the dialog appears.
            plantedRan = plantedRan || ProcessRuns(L"inst.exe");
            un = WaitForAnyWindow(UninstallerDialog(), 1);
            return un != nullptr;
        },
        kWindowMs, 100);
    ASSERT_NE(un, nullptr) << "no uninstaller dialog";
    EXPECT_FALSE(plantedRan || ProcessRuns(L"inst.exe"));
    EXPECT_EQ(ControlText(un, kFolderBox), target);
    EXPECT_EQ(ControlText(un, IDOK), L"Uninstall");
    Screenshot(un, L"uninstaller_dialog_en");
    // The path is taken while the dialog is open, because it is needed after the process has gone
    // to check that the copy was deleted.
    const std::wstring copy = ImageOf(un);
    ASSERT_FALSE(copy.empty());
    EXPECT_NE(Lower(FolderOf(copy)), Lower(target)) << "the second stage must run from a copy";

    DWORD copyPid = 0;
    GetWindowThreadProcessId(un, &copyPid);
    // Opened before the click for the same reason as with the main window: the process may end
    // quickly.
    HANDLE copyProcess = OpenProcess(SYNCHRONIZE, FALSE, copyPid);
    ASSERT_TRUE(ClickButton(un, IDOK));
    EXPECT_TRUE(WaitUntil([&] { return !Exists(exe); }, kGoneMs));
    // The second stage has done all its work once its process has ended.
    if (copyProcess) {
        EXPECT_EQ(WaitForSingleObject(copyProcess, kGoneMs), WAIT_OBJECT_0) << "the second stage did not end";
        CloseHandle(copyProcess);
    }
    // With the second stage ended, these checks need no polling.
    EXPECT_FALSE(Exists(target + L"\\Mnemora_Uninstall.ini"));
    EXPECT_FALSE(Exists(target + L"\\Mnemora_Uninstall.lnk"));
    EXPECT_FALSE(Exists(target)) << "the emptied folder stays";
    EXPECT_FALSE(KeyExists(root, kUninstallKey));
    EXPECT_TRUE(RegText(HKEY_CURRENT_USER, kRunKey, L"Mnemora").empty());
    // Shortcuts were made either for all users or for the current one, so the folders follow the
    // choice read from the dialog.
    const std::wstring desktop = ShellFolder(allUsers ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOPDIRECTORY);
    EXPECT_FALSE(Exists(desktop + L"\\Mnemora.lnk"));
    EXPECT_FALSE(Exists(ShellFolder(allUsers ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS) + L"\\Mnemora"));

    // The copy and its script go once the copy has ended. (The private folder
    // goes too on Windows; Wine's cmd holds the script open to its end, so
    // there the emptied folder stays.)
    EXPECT_TRUE(WaitUntil([&] { return !Exists(copy) && IsEmptyOrGone(FolderOf(copy)); }, kGoneMs, 200))
        << Narrow(copy) << " or its script is still there";
    // The script that deletes the copy runs in cmd.exe, and it must end as well.
    EXPECT_TRUE(WaitUntil([] { return !ProcessRuns(L"cmd.exe"); }, kGoneMs, 200)) << "a cmd.exe is left";
}

// While the installer's dialog waits, another process of the user renames
// the running setup and puts its own program under that name. What is
// installed (and then registered and started) is still the setup's own file.
TEST_F(InstallerE2E, SetupSwappedWhileTheDialogWaitsIsNotWhatIsInstalled) {
    const std::wstring setup = CopyExe(L"Mnemora_Setup.exe");
    ASSERT_FALSE(setup.empty());
    const std::wstring target = FolderOf(setup) + L"\\swap\\Mnemora";
    const std::wstring exe = target + L"\\Mnemora.exe";
    const std::wstring moved = setup + L".moved";
    // Read before the installer starts, so the comparison at the end does not depend on what
    // happens to the file meanwhile.
    const std::optional<std::string> own = ReadFileBytes(setup);
    ASSERT_TRUE(own.has_value());
    // Another runnable program: the same build with a byte of its time stamp changed.
    std::string planted = *own;
    // The DOS header holds the offset of the PE header at 0x3c. The signature takes 4 bytes, the
    // machine 2 and the section count 2, so the time stamp fills bytes 8 to 11 and +9 is its
    // second byte. XOR with a nonzero value is certain to change it.
    const uint32_t peOffset = *reinterpret_cast<const uint32_t*>(planted.data() + 0x3c);
    planted[peOffset + 9] = static_cast<char>(planted[peOffset + 9] ^ 0x21);

    Process installer = Process::Start(setup, L"");
    ASSERT_TRUE(installer.Valid());
    HWND dlg = WaitForWindow(installer.Pid(), InstallerDialog(), kWindowMs);
    ASSERT_NE(dlg, nullptr) << Describe(installer.Pid());
    // The outcome is only recorded here and judged further down, so the installation runs to its
    // end either way and the installed bytes are compared in both cases.
    const bool renamed = MoveFileExW(setup.c_str(), moved.c_str(), 0) != FALSE;
    if (renamed) WriteFileBytes(setup, planted);
    SetText(GetDlgItem(dlg, kFolderBox), target);
    ASSERT_TRUE(ClickButton(dlg, IDOK));
    ASSERT_TRUE(installer.WaitExit(kExitMs).has_value()) << "installer still open:\n" << Describe(installer.Pid());

    HWND main = WaitForAnyWindow(AllOf({VisibleMainDialog(), [&](HWND h) { return Lower(ImageOf(h)) == Lower(exe); }}),
                                 kWindowMs);
    EXPECT_FALSE(renamed) << "the running setup could be renamed";
    // Comparing inside EXPECT_TRUE keeps the executables out of the failure text; the message only
    // tells whether the planted bytes were the ones found.
    EXPECT_TRUE(ReadFileBytes(exe) == own) << (ReadFileBytes(exe) == planted ? "the planted program was installed" : "");
    // A missing window is not fatal here, but a copy that did start has to be closed, or it would
    // keep running into the next test.
    if (main) {
        DWORD pid = 0;
        GetWindowThreadProcessId(main, &pid);
        HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
        Post(main, WM_SYSCOMMAND, kSysCmdExit, 0);
        if (process) {
            EXPECT_EQ(WaitForSingleObject(process, kExitMs), WAIT_OBJECT_0);
            CloseHandle(process);
        }
    }
    // Has an effect only if the rename succeeded.
    DeleteFileW(moved.c_str());
}

// The copy is named Mnemora.exe, so the switch and not the file name selects the installation. The
// switch is written in capitals here and in small letters below, and both must work.
TEST_F(InstallerE2E, SilentInstallAndUninstallShowNoWindowAndTellTheirExitCodes) {
    const std::wstring setup = CopyExe(L"Mnemora.exe");
    ASSERT_FALSE(setup.empty());
    const std::wstring target = FolderOf(setup) + L"\\silent dir\\Mnemora";
    const std::wstring exe = target + L"\\Mnemora.exe";
    // 99 is none of the expected codes, so a program that failed to start cannot pass for a
    // success.
    DWORD code = 99;
    std::string said = RunAndCapture(setup, L"-?INSTALL -silent -folder:\"" + target + L"\" -desktop", &code);
    // A dialog would have kept it running.
    EXPECT_EQ(code, 0u) << said;
    EXPECT_NE(said.find("Installed into: " + Narrow(target)), std::string::npos) << said;
    EXPECT_EQ(ReadFileBytes(exe), ReadFileBytes(ExePath()));
    EXPECT_TRUE(Exists(ShellFolder(CSIDL_DESKTOPDIRECTORY) + L"\\Mnemora.lnk"));
    EXPECT_EQ(RegText(HKEY_CURRENT_USER, kUninstallKey, L"UninstallString"), L"\"" + exe + L"\" -?uninstall");
    EXPECT_EQ(RegText(HKEY_CURRENT_USER, kUninstallKey, L"DisplayVersion"), L"1.06");
    const std::string list = RunAndCapture(SystemFolder() + L"\\uninstaller.exe", L"--list");
    EXPECT_NE(list.find("Mnemora"), std::string::npos) << list;
    // The installed copy is not started.
    EXPECT_FALSE(WaitUntil([&] { return ProcessRuns(L"mnemora.exe") && WaitForAnyWindow(
        AllOf({VisibleMainDialog(), [&](HWND h) { return Lower(ImageOf(h)) == Lower(exe); }}), 1) != nullptr; },
        2000, 200));

    // An unknown option must be refused with code 2 and named in the output, even in silent mode.
    said = RunAndCapture(setup, L"-?install -silent -bogus", &code);
    EXPECT_EQ(code, 2u) << said;
    EXPECT_NE(said.find("Unknown option: -bogus"), std::string::npos) << said;

    // The registered quiet form removes it all, again without a window.
    EXPECT_EQ(RegText(HKEY_CURRENT_USER, kUninstallKey, L"QuietUninstallString"),
              L"\"" + exe + L"\" -?uninstall -silent");
    // The same command as in QuietUninstallString, split into program and arguments and started
    // from the installed exe itself.
    said = RunAndCapture(exe, L"-?uninstall -silent", &code);
    EXPECT_EQ(code, 0u) << said;
    // The copy removes the pieces one after another, after the first stage has ended.
    const std::wstring desktopLink = ShellFolder(CSIDL_DESKTOPDIRECTORY) + L"\\Mnemora.lnk";
    EXPECT_TRUE(WaitUntil([&] { return !Exists(exe) && !KeyExists(HKEY_CURRENT_USER, kUninstallKey) &&
                                       !Exists(desktopLink) && !Exists(target); }, kGoneMs, 200));
    EXPECT_FALSE(Exists(target + L"\\Mnemora_Uninstall.ini"));
    EXPECT_FALSE(Exists(target)) << "the emptied folder stays";
    EXPECT_FALSE(Exists(desktopLink));
    EXPECT_TRUE(WaitUntil([] { return !ProcessRuns(L"cmd.exe"); }, kGoneMs, 200)) << "a cmd.exe is left";
    EXPECT_EQ(WaitForAnyWindow(UninstallerDialog(), 1), nullptr);

    // Whatever is left of this copy (the registry and shortcuts go back with the prefix backup).
    for (const wchar_t* name : {L"\\Mnemora.exe", L"\\Mnemora_Uninstall.ini", L"\\Mnemora_Uninstall.lnk"})
        DeleteFileW((target + name).c_str());
    // Removes the folder only if it is empty; after a successful uninstall it no longer exists and
    // the call just fails.
    RemoveDirectoryW(target.c_str());
}

namespace {

// One self-removal case: the file name the copy runs under and a neighbour that must survive it.
struct CopyCase {
    const wchar_t* name;   // the copy that deletes itself
    const wchar_t* decoy;  // what a wildcard or an expanded "%" would have hit
    bool removable;        // the script can carry the name
    bool readOnly;
};
// GoogleTest finds this overload by its name and prints a case by its file name instead of its raw
// bytes.
void PrintTo(const CopyCase& c, std::ostream* os) { *os << Narrow(c.name); }

// InstallerE2E already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class UninstallThisCopyE2E : public InstallerE2E, public ::testing::WithParamInterface<CopyCase> {};

}  // namespace

// The copy is started as a plain program, told to uninstall itself and asked to confirm.
// Afterwards either the copy is gone or, where the name cannot be carried, the user is told and
// the copy stays. The neighbour survives in both cases.
TEST_P(UninstallThisCopyE2E, RemovesOnlyItselfAndLeavesNoInterpreterRunning) {
    const CopyCase& c = GetParam();
    const std::wstring exe = CopyExe(c.name);
    ASSERT_FALSE(exe.empty());
    const std::wstring decoy = FolderOf(exe) + L"\\" + c.decoy;
    ASSERT_TRUE(WriteFileBytes(decoy, "decoy"));
    // Set only once the copy is complete; the read-only case still expects the file to be deleted.
    if (c.readOnly) SetFileAttributesW(exe.c_str(), FILE_ATTRIBUTE_READONLY);

    Process p = Process::Start(exe, L"");
    ASSERT_TRUE(p.Valid());
    HWND main = WaitForWindow(p.Pid(), VisibleMainDialog(), kWindowMs);
    ASSERT_NE(main, nullptr) << Describe(p.Pid());
    // Posted and not sent, because the command opens a question box and a sent message would not
    // return while that is open.
    ASSERT_TRUE(Post(main, WM_COMMAND, kCmdUninstallThisCopy, 0));
    HWND ask = WaitForWindow(p.Pid(), AllOf({DialogClass(), TitleIs(L"Uninstall"), Visible()}), kWindowMs);
    ASSERT_NE(ask, nullptr) << Describe(p.Pid());
    EXPECT_EQ(MessageBoxText(ask), L"Uninstall?");
    ASSERT_TRUE(ClickButton(ask, IDYES));
    if (!c.removable) {
        // The main window and the question are excluded by handle, so the match has to be a new
        // box.
        HWND box = WaitForWindow(p.Pid(), AllOf({DialogClass(), Visible(), [&](HWND h) { return h != main && h != ask; }}),
                                 kWindowMs);
        ASSERT_NE(box, nullptr) << Describe(p.Pid());
        EXPECT_NE(MessageBoxText(box).find(L"could not arrange its own removal"), std::wstring::npos)
            << Narrow(MessageBoxText(box));
        ClickButton(box, IDOK);
    }
    auto code = p.WaitExit(kExitMs);
    ASSERT_TRUE(code.has_value()) << Describe(p.Pid());
    EXPECT_EQ(*code, 0u);

    // A removable copy may take a while to go, so its absence is polled. The other kind must still
    // be there throughout 3 seconds, as a single look could come before a late deletion.
    if (c.removable) EXPECT_TRUE(WaitUntil([&] { return !Exists(exe); }, kGoneMs, 200)) << Narrow(exe);
    else EXPECT_TRUE(HoldsFor([&] { return Exists(exe); }, 3000));
    EXPECT_TRUE(Exists(decoy)) << "the look-alike file was deleted";
    // The script gives up after a bounded number of tries at the latest.
    EXPECT_TRUE(WaitUntil([] { return !ProcessRuns(L"cmd.exe"); }, 30000, 250)) << "a cmd.exe is left";
}

INSTANTIATE_TEST_SUITE_P(Copies, UninstallThisCopyE2E,
                         ::testing::Values(CopyCase{L"a%b%c.exe", L"ac.exe", true, false},
                                           CopyCase{L"\u0436\u044b.exe", L"xy.exe", false, false},
                                           CopyCase{L"ro.exe", L"r.exe", true, true}),
                         [](const auto& info) { return std::to_string(info.index); });

// Both dialogs in a CJK language, as a user of it sees them.
TEST_F(InstallerE2E, DialogsShowInJapanese) {
    // The number serves both as the m_lang_id argument and as the entry in the language box, so
    // the two orders have to agree.
    constexpr int kJapanese = 8;
    const std::wstring setup = CopyExe(L"Mnemora_Setup.exe");
    ASSERT_FALSE(setup.empty());
    Process installer = Process::Start(setup, L"m_lang_id:" + std::to_wstring(kJapanese));
    ASSERT_TRUE(installer.Valid());
    HWND dlg = WaitForWindow(installer.Pid(), InstallerDialog(), kWindowMs);
    ASSERT_NE(dlg, nullptr) << Describe(installer.Pid());
    // The caption of the Cancel button shows which language is in use; the escapes keep the text
    // independent of the source file's encoding.
    EXPECT_EQ(ControlText(dlg, IDCANCEL), L"\u30ad\u30e3\u30f3\u30bb\u30eb");
    Screenshot(dlg, L"installer_dialog_ja");
    // Cancel ends the installer before anything is installed.
    ASSERT_TRUE(ClickButton(dlg, IDCANCEL));
    EXPECT_TRUE(installer.WaitExit(kExitMs).has_value());

    // The second stage directly, for a folder without an installation record.
    const std::wstring folder = FreshWorkDir(L"uninst ja");
    const std::wstring copy = CopyExe(L"Mnemora.exe");
    Process un = Process::Start(copy, L"-?uninstall -?UNPATH:" + [&] {
        std::wstring s;
        // Spaces are written as %20 so that the folder stays a single argument: "uninst ja"
        // becomes "uninst%20ja". The dialog must show it decoded again, which the check of the
        // folder box confirms.
        for (wchar_t ch : folder) s += ch == L' ' ? std::wstring(L"%20") : std::wstring(1, ch);
        return s;
    }());
    ASSERT_TRUE(un.Valid());
    HWND u = WaitForWindow(un.Pid(), UninstallerDialog(), kWindowMs);
    ASSERT_NE(u, nullptr) << Describe(un.Pid());
    EXPECT_EQ(ControlText(u, kFolderBox), folder);
    // The installer got its language on the command line; here it is changed while the dialog is
    // open, so the captions must follow at once.
    ChooseLanguage(u, kJapanese);
    EXPECT_EQ(ControlText(u, IDCANCEL), L"\u30ad\u30e3\u30f3\u30bb\u30eb");
    Screenshot(u, L"uninstaller_dialog_ja");
    // No record in the folder: the uninstaller says so and deletes nothing.
    ASSERT_TRUE(ClickButton(u, IDOK));
    // The uninstaller's own dialog also fits the class and visibility tests, so it is excluded by
    // handle.
    HWND box = WaitForWindow(un.Pid(), AllOf({DialogClass(), Visible(), [&](HWND h) { return h != u; }}), kWindowMs);
    ASSERT_NE(box, nullptr) << Describe(un.Pid());
    EXPECT_NE(MessageBoxText(box).find(L"Mnemora_Uninstall.ini"), std::wstring::npos);
    ClickButton(box, IDOK);
    EXPECT_TRUE(Exists(folder));
    // The dialog stays open after the message, so it still has to be cancelled for the process to
    // end.
    ASSERT_TRUE(ClickButton(u, IDCANCEL));
    EXPECT_TRUE(un.WaitExit(kExitMs).has_value());
}
