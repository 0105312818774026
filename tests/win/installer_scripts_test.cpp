// Self-delete scripts run for real by the system's command interpreter: what
// they delete under delayed expansion and in the OEM code page, a copy that
// keeps running, the uninstaller's held private folder, leftover folders, and
// the elevated installation's settings path.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "app/app_state.h"
#include "framework/wstr_win.h"
#include "installer/held_path_win.h"
#include "installer/install_files_win.h"
#include "installer/leftover_sweep_win.h"
#include "installer/perform_install_win.h"
#include "installer/perform_uninstall_win.h"
#include "installer/script_runner_win.h"
#include "installer/self_delete_script.h"
#include "installer/uninstaller_win.h"
#include "installer_test_env.h"
#include "lang/lang_archive.h"

using namespace installer_test;
using settings_test::Narrow;

namespace {

std::wstring SystemFolder() {
    wchar_t buf[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(buf, MAX_PATH);
    return std::wstring(buf, n);
}

// A process started hidden, ended (if still running) and closed whatever the test does.
class CProcess {
public:
    bool Start(const std::wstring& file, const std::wstring& parameters, const std::wstring& folder) {
        std::wstring line = L"\"" + file + L"\" " + parameters;
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(file.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                            folder.empty() ? nullptr : folder.c_str(), &si, &pi))
            return false;
        CloseHandle(pi.hThread);
        process_ = pi.hProcess;
        return true;
    }
    bool Wait(DWORD ms) { return process_ && WaitForSingleObject(process_, ms) == WAIT_OBJECT_0; }
    ~CProcess() {
        if (!process_) return;
        if (!Wait(0)) TerminateProcess(process_, 1), Wait(5000);
        CloseHandle(process_);
    }

private:
    HANDLE process_ = nullptr;
};

// Runs the interpreter the recorded start names, with these switches instead of its own.
bool RunScript(const LaunchRecord& r, const std::wstring& switches) {
    const size_t c = r.parameters.find(L"/c ");
    if (c == std::wstring::npos) return false;
    CProcess p;
    return p.Start(r.file, switches + L" " + r.parameters.substr(c), r.folder) && p.Wait(60000);
}

bool WaitUntilGone(const std::wstring& path, DWORD ms) {
    const ULONGLONG end = GetTickCount64() + ms;
    while (FileKind(path) != 0) {
        if (GetTickCount64() > end) return false;
        Sleep(100);
    }
    return true;
}

std::string Listing(const std::wstring& folder) {
    std::string out;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return out;
    do {
        const std::wstring n = fd.cFileName;
        if (n != L"." && n != L"..") out += " " + Narrow(n);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return out;
}

// Removes a folder a script ran in; the interpreter may let go of it a little after it has ended.
void RemoveTreeSoon(const std::wstring& path) {
    const ULONGLONG end = GetTickCount64() + 10000;
    for (settings_test::RemoveTree(path); FileKind(path) != 0 && GetTickCount64() < end; settings_test::RemoveTree(path))
        Sleep(100);
}

bool IsFolderLink(const std::wstring& path) {
    const DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

TEST(InstallerScripts, DelayedExpansionOnStillDeletesOnlyTheNamedFile) {
    Fixture f;
    // Run with /v:on, as a registry default turns it on for every interpreter.
    struct Run {
        bool ownFirstLine;
        bool decoyStays;
    } runs[] = {{false, false}, {true, true}};
    for (const Run& run : runs) {
        const std::wstring folder = CreatePrivateFolder(f.env.temp);
        ASSERT_FALSE(folder.empty());
        const std::wstring target = folder + L"\\a!b!c.exe", decoy = folder + L"\\ac.exe";
        ASSERT_TRUE(settings_test::WriteBytes(target, "copy"));
        ASSERT_TRUE(settings_test::WriteBytes(decoy, "neighbour"));
        SelfDeleteScriptPlan plan;
        plan.waitFor = Us(target);
        plan.script = Us(folder) + u"\\x_selfdestruct.bat";
        plan.attempts = 2;
        std::u16string text = BuildSelfDeleteScript(plan);
        // Without its first line the script shows what the interpreter does to "!b!".
        if (!run.ownFirstLine) text = text.substr(text.find(u"\r\n") + 2);
        f.launcher.records.clear();
        ASSERT_TRUE(WriteAndStartScript(folder, L"x_selfdestruct.bat", text));
        ASSERT_EQ(f.launcher.records.size(), 1u);
        EXPECT_EQ(f.launcher.records[0].parameters.rfind(L"/d /v:off /c ", 0), 0u);
        ASSERT_TRUE(RunScript(f.launcher.records[0], L"/d /v:on"));
        EXPECT_EQ(FileKind(decoy), run.decoyStays ? 1 : 0) << "own first line: " << run.ownFirstLine;
        if (run.ownFirstLine) {
            EXPECT_EQ(FileKind(target), 0);
            EXPECT_EQ(FileKind(folder + L"\\x_selfdestruct.bat"), 0);
        }
        RemoveTreeSoon(folder);
    }
}

TEST(InstallerScripts, ScriptInTheOemCodePageDeletesInANonAsciiFolderAndSparesTheMisreadName) {
    Fixture f;
    const std::wstring user = L"M\u00fcller";
    // What the interpreter reads when the name is written in the ANSI code page.
    char ansi[16] = {};
    const int n = WideCharToMultiByte(CP_ACP, 0, user.c_str(), static_cast<int>(user.size()), ansi, 16, nullptr, nullptr);
    wchar_t misread[16] = {};
    const int m = MultiByteToWideChar(GetOEMCP(), 0, ansi, n, misread, 16);
    const std::wstring decoyName(misread, m > 0 ? m : 0);
    if (decoyName.empty() || decoyName == user) GTEST_SKIP() << "ANSI and OEM code pages read this name alike";

    const std::wstring home = f.box.Dir(user), other = f.box.Dir(decoyName);
    const std::wstring target = home + L"\\Mnemora_away_with_it.exe", decoy = other + L"\\Mnemora_away_with_it.exe";
    ASSERT_TRUE(settings_test::WriteBytes(target, "copy"));
    ASSERT_TRUE(settings_test::WriteBytes(decoy, "neighbour"));
    const std::wstring folder = CreatePrivateFolder(home);
    ASSERT_FALSE(folder.empty());
    SelfDeleteScriptPlan plan;
    plan.waitFor = Us(target);
    plan.script = Us(folder) + u"\\x_selfdestruct.bat";
    plan.removeFolder = Us(folder);
    plan.attempts = 2;
    const std::u16string text = BuildSelfDeleteScript(plan);

    // The old way, written in the ANSI code page: the neighbour goes, the copy stays.
    const std::wstring ansiScript = folder + L"\\ansi_selfdestruct.bat";
    std::string bytes(static_cast<size_t>(WideCharToMultiByte(CP_ACP, 0, W(text.c_str()), static_cast<int>(text.size()),
                                                              nullptr, 0, nullptr, nullptr)),
                      '\0');
    WideCharToMultiByte(CP_ACP, 0, W(text.c_str()), static_cast<int>(text.size()), bytes.data(),
                        static_cast<int>(bytes.size()), nullptr, nullptr);
    ASSERT_TRUE(settings_test::WriteBytes(ansiScript, bytes));
    LaunchRecord old;
    old.file = SystemFolder() + L"\\cmd.exe";
    old.parameters = L"/c \"ansi_selfdestruct.bat\"";
    old.folder = folder;
    ASSERT_TRUE(RunScript(old, L"/d /v:off"));
    EXPECT_EQ(FileKind(decoy), 0) << "the ANSI script no longer hits the misread name";
    EXPECT_EQ(FileKind(target), 1);
    DeleteFileW(ansiScript.c_str());
    ASSERT_TRUE(settings_test::WriteBytes(decoy, "neighbour"));

    ASSERT_TRUE(WriteAndStartScript(folder, L"x_selfdestruct.bat", text));
    ASSERT_EQ(f.launcher.records.size(), 1u);
    ASSERT_TRUE(RunScript(f.launcher.records[0], L"/d /v:off"));
    EXPECT_EQ(FileKind(target), 0);
    EXPECT_EQ(FileKind(decoy), 1);
    EXPECT_EQ(FileKind(folder + L"\\x_selfdestruct.bat"), 0);
    RemoveTreeSoon(folder);

    // A character the OEM code page lacks, or has only a look-alike for, is refused.
    std::string oem;
    for (const char16_t* text : {u"\u0160", u"\u0101", u"\u20ac"}) {
        if (GetOEMCP() == CP_UTF8) break;
        EXPECT_FALSE(ToOemExactly(std::u16string(u"C:\\") + text + u".exe", oem)) << Narrow(Ws(text));
    }
}

TEST(InstallerScripts, UninstallerCopyThatKeepsRunningFiveSecondsLeavesNothingBehind) {
    Fixture f;
    const std::wstring folder = CreatePrivateFolder(f.env.temp);
    ASSERT_FALSE(folder.empty());
    // The system's ping stands in for a copy that is slow to end.
    const std::wstring copy = folder + L"\\Mnemora_away_with_it.exe";
    ASSERT_TRUE(CopyFileW((SystemFolder() + L"\\ping.exe").c_str(), copy.c_str(), TRUE));
    CProcess running;
    ASSERT_TRUE(running.Start(copy, L"-n 6 127.0.0.1", folder));
    Sleep(300);
    f.env.exe = copy;
    SetLauncher(nullptr);  // the real interpreter
    const ULONGLONG t0 = GetTickCount64();
    RemoveUninstallerCopy();
    // The copy and the script go once the copy has ended.
    const std::wstring script = folder + L"\\Mnemora_selfdestruct.bat";
    EXPECT_TRUE(WaitUntilGone(copy, 40000) && WaitUntilGone(script, 10000)) << Listing(folder);
    const ULONGLONG gone = GetTickCount64() - t0;
    EXPECT_TRUE(running.Wait(0));
    printf("[ figures  ] copy ran about 5 s; it and its script were gone %llu ms after the script started\n",
           static_cast<unsigned long long>(gone));
    // The folder itself: removed by the script where the interpreter lets go of
    // the script file as it ends (Windows), else at the next start from the record.
    const std::vector<std::wstring> recorded = ReadPendingRemovals(L"Mnemora");
    EXPECT_NE(std::find(recorded.begin(), recorded.end(), folder), recorded.end());
    Sleep(500);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    EXPECT_TRUE(RemoveLeftoverFolders(f.env.temp, L"Mnemora", now, recorded).empty());
    EXPECT_EQ(FileKind(folder), 0) << Listing(folder);
    // The interpreter ended in the temporary folder; the sandbox goes once it has let go.
    RemoveTreeSoon(f.env.temp);
}

TEST(InstallerScripts, UninstallerFolderAndCopyCannotBeSwappedUntilTheCopyHasStarted) {
    Fixture f;
    const std::wstring folder = f.box.Dir(L"inst\\Mnemora");
    f.env.exe = folder + L"\\Mnemora.exe";
    ASSERT_TRUE(settings_test::WriteBytes(f.env.exe, "program"));
    ASSERT_TRUE(settings_test::WriteBytes(folder + L"\\Mnemora_Uninstall.ini",
                                          settings_test::Utf16File(L"[Program]\r\nadmin_install=0\r\n")));
    struct Attempt {
        bool folderMoved = true, copyMoved = true, copyDeleted = true, copyWritten = true;
    } during;
    f.launcher.onStart = [&during](const LaunchRecord& r) {
        during.folderMoved = MoveFileW(r.folder.c_str(), (r.folder + L"-swapped").c_str()) != FALSE;
        during.copyMoved = MoveFileW(r.file.c_str(), (r.file + L".old").c_str()) != FALSE;
        during.copyDeleted = DeleteFileW(r.file.c_str()) != FALSE;
        HANDLE w = CreateFileW(r.file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
        during.copyWritten = w != INVALID_HANDLE_VALUE;
        if (w != INVALID_HANDLE_VALUE) CloseHandle(w);
    };
    ASSERT_TRUE(StartUninstallCopy());
    ASSERT_EQ(f.launcher.records.size(), 1u);
    const LaunchRecord r = f.launcher.records[0];
    EXPECT_FALSE(during.folderMoved);
    EXPECT_FALSE(during.copyMoved);
    EXPECT_FALSE(during.copyDeleted);
    EXPECT_FALSE(during.copyWritten);
    EXPECT_EQ(settings_test::ReadBytes(r.file), std::optional<std::string>("program"));
    // Released once started: the second stage removes them itself.
    EXPECT_TRUE(DeleteFileW(r.file.c_str()));
    EXPECT_TRUE(RemoveDirectoryW(r.folder.c_str()));
    RemoveDirectoryW((r.folder + L"-swapped").c_str());
}

TEST(InstallerScripts, StartUpRemovesOnlyStaleFoldersHoldingOnlyOurFiles) {
    Fixture f;
    const std::wstring temp = f.env.temp;
    auto folderWith = [&](std::initializer_list<const wchar_t*> files) {
        const std::wstring d = CreatePrivateFolder(temp);
        for (const wchar_t* name : files) settings_test::WriteBytes(d + L"\\" + name, "ours");
        return d;
    };
    const std::wstring stale = folderWith({L"Mnemora_away_with_it.exe", L"Mnemora_selfdestruct.bat"});
    const std::wstring url = folderWith({L"tallowmere_tmp_link.url"});
    const std::wstring empty = folderWith({});
    const std::wstring foreign = folderWith({L"Mnemora_Uninstall.exe", L"notes.txt"});
    const std::wstring nested = folderWith({L"Mnemora_Uninstall.exe"});
    CreateDirectoryW((nested + L"\\sub").c_str(), nullptr);
    const std::wstring inUse = folderWith({L"Mnemora_Uninstall.exe", L"Mnemora_selfdestruct.bat"});
    const std::wstring young = folderWith({L"Mnemora_Uninstall.exe"});
    const std::wstring recordedYoung = folderWith({L"Mnemora_Uninstall.exe", L"Mnemora_selfdestruct.bat"});
    const std::wstring otherName = temp + L"\\Mnemora-notours";
    CreateDirectoryW(otherName.c_str(), nullptr);
    settings_test::WriteBytes(otherName + L"\\Mnemora_Uninstall.exe", "ours");
    // A recorded folder elsewhere is never touched.
    const std::wstring outside = CreatePrivateFolder(f.box.Dir(L"elsewhere"));
    settings_test::WriteBytes(outside + L"\\Mnemora_Uninstall.exe", "ours");
    // A link named like ours, to a folder holding a file named like ours.
    const std::wstring target = f.box.Dir(L"link target");
    settings_test::WriteBytes(target + L"\\Mnemora_Uninstall.exe", "not ours");
    std::wstring link = CreatePrivateFolder(temp);
    RemoveDirectoryW(link.c_str());
    if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) || !IsFolderLink(link)) {
        // Wine answers TRUE but makes no link.
        RemoveDirectoryW(link.c_str());
        link.clear();
    }

    HANDLE held = CreateFileW((inUse + L"\\Mnemora_Uninstall.exe").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // The young folder is checked at today's time, the rest as if two days had passed.
    EXPECT_EQ(RemoveLeftoverFolders(temp, L"Mnemora", now, {recordedYoung, outside}), std::vector<std::wstring>{});
    EXPECT_EQ(FileKind(recordedYoung), 0);
    EXPECT_EQ(FileKind(young), 2);
    ULARGE_INTEGER later{{now.dwLowDateTime, now.dwHighDateTime}};
    later.QuadPart += 2ull * 24 * 3600 * 10000000;
    const FILETIME twoDays{later.LowPart, later.HighPart};
    EXPECT_EQ(RemoveLeftoverFolders(temp, L"Mnemora", twoDays, {inUse}), std::vector<std::wstring>{inUse});
    CloseHandle(held);

    for (const std::wstring& gone : {stale, url, empty, young}) EXPECT_EQ(FileKind(gone), 0) << Narrow(gone);
    for (const std::wstring& kept : {foreign, nested, otherName, outside}) EXPECT_EQ(FileKind(kept), 2) << Narrow(kept);
    // In use: nothing in it went, its script included.
    EXPECT_EQ(FileKind(inUse + L"\\Mnemora_selfdestruct.bat"), 1);
    if (!link.empty()) {
        EXPECT_NE(FileKind(link), 0);
        EXPECT_EQ(FileKind(target + L"\\Mnemora_Uninstall.exe"), 1);
        RemoveDirectoryW(link.c_str());
    }
    for (const std::wstring& d : {foreign, nested, otherName, outside, inUse}) settings_test::RemoveTree(d);
}

TEST(InstallerScripts, ElevatedInstallNeverWritesSettingsThroughALinkInTheProfile) {
    Fixture f;
    Lang().SetCurrentIndex(CLangArchive::kEnglish);
    f.env.admin = true;
    f.env.elevated = true;
    // Without a link the settings are written as before.
    InstallRequest r;
    r.typedFolder = f.box.Root() + L"\\plain\\Mnemora";
    r.allUsers = true;
    ASSERT_TRUE(PerformInstall(nullptr, r).ok);
    EXPECT_EQ(FileKind(f.env.appData + L"\\Mnemora\\Mnemora.ini"), 1);
    EXPECT_TRUE(f.env.asked.empty()) << Narrow(f.env.asked.empty() ? L"" : f.env.asked[0]);
    ASSERT_TRUE(PerformUninstall(nullptr, r.typedFolder));

    const std::wstring elsewhere = f.box.Dir(L"elsewhere");
    const std::wstring link = f.box.Root() + L"\\AppData link";
    if (!CreateSymbolicLinkW(link.c_str(), elsewhere.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) || !IsFolderLink(link)) {
        RemoveDirectoryW(link.c_str());
        GTEST_SKIP() << "no folder links on this system (Wine answers TRUE but makes none)";
    }
    f.env.appData = link;
    f.env.asked.clear();
    r.typedFolder = f.box.Root() + L"\\linked\\Mnemora";
    EXPECT_TRUE(PerformInstall(nullptr, r).ok);
    EXPECT_EQ(FileKind(elsewhere + L"\\Mnemora"), 0);
    ASSERT_EQ(f.env.asked.size(), 1u);
    EXPECT_EQ(f.env.asked[0], Ws(LangText(430)) + L"\r\n" + link + L"\\Mnemora");
    ASSERT_TRUE(PerformUninstall(nullptr, r.typedFolder));
    RemoveDirectoryW(link.c_str());
}

TEST(InstallerScripts, HeldSettingsPathCannotBeRenamedWhileHeldAndNeverPassesThroughAFile) {
    settings_test::Sandbox box;
    const std::wstring top = box.Root() + L"\\profile", folder = top + L"\\AppData\\Mnemora";
    CHeldPath held;
    ASSERT_TRUE(held.Hold(folder));
    EXPECT_EQ(FileKind(folder), 2);
    // No part can be renamed (and a link put in its place) while held.
    EXPECT_FALSE(MoveFileW(top.c_str(), (top + L" old").c_str()));
    EXPECT_FALSE(MoveFileW((top + L"\\AppData").c_str(), (top + L"\\AppData old").c_str()));
    EXPECT_TRUE(held.IsPlainOrAbsent(folder + L"\\Mnemora.ini"));
    EXPECT_FALSE(held.IsPlainOrAbsent(folder));
    held.Release();
    EXPECT_TRUE(MoveFileW(top.c_str(), (top + L" old").c_str()));

    // A file where a folder should be, or a relative path: refused, nothing held.
    ASSERT_TRUE(settings_test::WriteBytes(box.Root() + L"\\plain", "x"));
    EXPECT_FALSE(held.Hold(box.Root() + L"\\plain\\Mnemora"));
    EXPECT_FALSE(held.Hold(L"relative\\Mnemora"));
    EXPECT_FALSE(held.Hold(box.Root() + L"\\a\\\\b"));
}
