// The one-shot command line of the real exe, started the way a script on a
// server without a session starts it: through the Unix shell, with no X
// display at all (DISPLAY and WAYLAND_DISPLAY removed), its output
// redirected into a file. Every exit code, the report forms and the run next
// to a normal instance.
#include <gtest/gtest.h>

#include <windows.h>

#include "driver.h"
#include "main_window.h"

using namespace e2e;

namespace {

// "Z:\a\b" -> "/a/b": the work folders live on the host's drive.
std::wstring UnixPath(const std::wstring& winPath) {
    std::wstring p = winPath;
    if (p.size() >= 2 && (p[0] == L'Z' || p[0] == L'z') && p[1] == L':') p.erase(0, 2);
    for (auto& c : p)
        if (c == L'\\') c = L'/';
    return p;
}

// Single quotes for the shell; a quote inside becomes '\''.
std::wstring ShellQuoted(const std::wstring& s) {
    std::wstring out = L"'";
    for (wchar_t c : s) out += c == L'\'' ? std::wstring(L"'\\''") : std::wstring(1, c);
    return out + L"'";
}

struct HeadlessRun {
    std::optional<int> exitCode;  // nullopt: it did not end in time
    std::string out;              // standard output (a file)
    std::string err;              // standard error (a file)
};

class OneShot : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(ExePath().empty()) << "MNEMORA_EXE is not set";
        wine_ = Env(L"MNEMORA_E2E_WINE");
        env_ = Env(L"MNEMORA_E2E_ENV");
        sh_ = Env(L"MNEMORA_E2E_SH");
        if (wine_.empty() || env_.empty() || sh_.empty())
            GTEST_SKIP() << "no Unix shell to start the exe from (see scripts/e2e-run.sh)";
        exe_ = CopyExe(L"Mnemora.exe");
        ASSERT_FALSE(exe_.empty());
        folder_ = exe_.substr(0, exe_.find_last_of(L'\\'));
        // An empty settings file beside the exe: the default choice, no trace elsewhere.
        ASSERT_TRUE(WriteFileBytes(folder_ + L"\\Mnemora.ini", std::string("\xFF\xFE", 2)));
    }

    // sh -c 'cd FOLDER && env -u DISPLAY -u WAYLAND_DISPLAY wine Mnemora.exe ARGS >out 2>err; echo $? >rc'
    HeadlessRun Run(const std::wstring& args, const std::wstring& exeName = L"Mnemora.exe", DWORD timeoutMs = 120000) {
        const std::wstring tag = std::to_wstring(++runs_);
        const std::wstring out = folder_ + L"\\out" + tag, err = folder_ + L"\\err" + tag, rc = folder_ + L"\\rc" + tag;
        const std::wstring script = L"cd " + ShellQuoted(UnixPath(folder_)) + L" && " + ShellQuoted(env_) +
                                    L" -u DISPLAY -u WAYLAND_DISPLAY " + ShellQuoted(wine_) + L" " + ShellQuoted(exeName) + L" " + args +
                                    L" >" + ShellQuoted(UnixPath(out)) + L" 2>" + ShellQuoted(UnixPath(err)) +
                                    L"; echo $? >" + ShellQuoted(UnixPath(rc)) + L".part; mv " +
                                    ShellQuoted(UnixPath(rc)) + L".part " + ShellQuoted(UnixPath(rc));
        std::wstring cmd = L"\"" + UnixToWinePath(sh_) + L"\" -c \"" + Escaped(script) + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi{};
        HeadlessRun run;
        if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            ADD_FAILURE() << "could not start " << Narrow(cmd);
            return run;
        }
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        std::optional<std::string> code;
        if (!WaitUntil([&] { return (code = ReadFileBytes(rc)).has_value(); }, timeoutMs, 100)) return run;
        run.exitCode = std::atoi(code->c_str());
        run.out = ReadFileBytes(out).value_or("");
        run.err = ReadFileBytes(err).value_or("");
        return run;
    }

    // Inside the double quotes of a Windows command line: backslashes count
    // double only in front of a quote (the closing one, too).
    static std::wstring Escaped(const std::wstring& s) {
        std::wstring o;
        size_t slashes = 0;
        for (wchar_t c : s) {
            if (c == L'\\') {
                ++slashes;
                continue;
            }
            o.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
            slashes = 0;
            o += c;
        }
        o.append(2 * slashes, L'\\');
        return o;
    }

    std::wstring wine_, env_, sh_, exe_, folder_;
    int runs_ = 0;
};

bool Has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// Every exit code, end to end. Under Wine the memory lists answer "not
// supported", which is what code 1 reports; a report file that cannot
// replace a read-only one is the other failure of code 3.
TEST_F(OneShot, EveryExitCode) {
    const std::wstring readOnly = folder_ + L"\\locked.json";
    ASSERT_TRUE(WriteFileBytes(readOnly, "old"));
    ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    struct Case {
        std::wstring args;
        int code;
        std::string outHas;  // in the standard output
        std::string errHas;  // in the standard error
    };
    const Case cases[] = {
        {L"-help", 0, "Exit codes:", ""},
        {L"-clean:ws", 0, "", ""},
        {L"-clean:ws,standby -json", 1, "\"exitCode\":1", ""},
        {L"-clean:ws,bogus", 2, "", "Unknown memory area: bogus"},
        {L"-clean -frobnicate", 2, "", "Unknown option: -frobnicate"},
        {L"-clean:", 2, "", "No memory area named:"},
        {L"-clean '-report:missing\\r.json'", 2, "", "The report file could not be written: missing\\r.json"},
        {L"-clean:ws -report:locked.json", 3, "", "The report file could not be written: locked.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.args));
        const HeadlessRun r = Run(c.args);
        ASSERT_TRUE(r.exitCode.has_value()) << "the run did not end";
        EXPECT_EQ(*r.exitCode, c.code) << "out:\n" << r.out << "\nerr:\n" << r.err;
        if (!c.outHas.empty()) EXPECT_TRUE(Has(r.out, c.outHas)) << r.out;
        if (!c.errHas.empty()) EXPECT_TRUE(Has(r.err, c.errHas)) << r.err;
        else EXPECT_EQ(r.err, "");
        // Wine says so on the standard error when a program without a display makes a window.
        EXPECT_FALSE(Has(r.err, "no driver could be loaded")) << r.err;
        if (c.code == 2) {
            EXPECT_TRUE(Has(r.err, "Usage:")) << "bad arguments come with the usage text";
            EXPECT_EQ(r.out, "") << "nothing of a report after bad arguments";
        }
    }
    auto locked = ReadFileBytes(readOnly);
    EXPECT_EQ(locked.value_or(""), "old") << "a failed report keeps the old file";
    SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The text report is the run log's; "-json" one object; "-report:" puts the
// chosen form into the file and nothing on the output.
TEST_F(OneShot, ReportForms) {
    const HeadlessRun text = Run(L"-clean:ws");
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_TRUE(Has(text.out, "\r\n")) << text.out;
    EXPECT_FALSE(Has(text.out, "{\"version\"")) << text.out;

    const HeadlessRun json = Run(L"-clean:ws,filecache -json");
    ASSERT_TRUE(json.exitCode.has_value());
    EXPECT_EQ(json.out.rfind("{\"version\":\"1.06\",\"elevated\":", 0), 0u) << json.out;
    EXPECT_TRUE(Has(json.out, "\"areas\":[{\"name\":\"ws\",\"status\":\"done\",\"mbFreed\":")) << json.out;
    EXPECT_TRUE(Has(json.out, "{\"name\":\"filecache\",\"status\":")) << json.out;
    EXPECT_TRUE(Has(json.out, "\"before\":{\"totalMB\":")) << json.out;
    EXPECT_TRUE(Has(json.out, "\"reboundMB\":null}\n")) << json.out;

    // The rebound wait, once: 30 s.
    const HeadlessRun rebound = Run(L"-clean:ws -json -wait-rebound");
    ASSERT_EQ(rebound.exitCode, 0) << rebound.err;
    EXPECT_FALSE(Has(rebound.out, "\"reboundMB\":null")) << rebound.out;
    EXPECT_TRUE(Has(rebound.out, "\"reboundMB\":")) << rebound.out;

    const HeadlessRun file = Run(L"-clean:ws -json '-report:sub dir\\r.json'");
    CreateDirectoryW((folder_ + L"\\sub dir").c_str(), nullptr);
    const HeadlessRun file2 = Run(L"-clean:ws -json '-report:sub dir\\r.json'");
    EXPECT_EQ(file.exitCode, 2) << "the folder did not exist yet";
    ASSERT_EQ(file2.exitCode, 0) << file2.err;
    EXPECT_EQ(file2.out, "");
    const auto written = ReadFileBytes(folder_ + L"\\sub dir\\r.json");
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->rfind("{\"version\":", 0), 0u) << *written;
    // Nothing of the temporary name is left beside it.
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW((folder_ + L"\\sub dir\\*.tmp").c_str(), &fd);
    EXPECT_EQ(find, INVALID_HANDLE_VALUE);
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
}

// The memory test from a script: a short quick run to its verdict in text,
// JSON and a report file, with memtester's exit code bits, and bad values
// refused with the usage text and code 1.
TEST_F(OneShot, MemTestRunsAndExitsAsMemtesterDoes) {
    const HeadlessRun text = Run(L"-memtest:16 -set:quick");
    ASSERT_TRUE(text.exitCode.has_value());
    // 0 when the memory was locked (Wine locks it), 1 when it could not be.
    const bool locked = *text.exitCode == 0;
    EXPECT_TRUE(*text.exitCode == 0 || *text.exitCode == 1) << text.out << text.err;
    EXPECT_TRUE(Has(text.out, locked ? "No errors found\r\n" : "could not be locked")) << text.out;
    EXPECT_TRUE(Has(text.out, "Seed: 0x")) << text.out;
    EXPECT_TRUE(Has(text.out, "  Walking Zeroes        0\r\n")) << text.out;

    const HeadlessRun json = Run(L"-memtest:16 -set:quick -passes:2 -json -report:mt.json");
    ASSERT_EQ(json.exitCode, text.exitCode) << json.err;
    EXPECT_EQ(json.out, "");
    const std::string doc = ReadFileBytes(folder_ + L"\\mt.json").value_or("");
    EXPECT_EQ(doc.rfind("{\"version\":\"1.06\",\"memtest\":{\"verdict\":", 0), 0u) << doc;
    EXPECT_TRUE(Has(doc, "\"testedMB\":16,")) << doc;
    EXPECT_TRUE(Has(doc, "\"passesDone\":2,")) << doc;
    EXPECT_TRUE(Has(doc, "\"errorCount\":0,")) << doc;

    for (const wchar_t* bad : {L"-memtest:0", L"-memtest -set:slow", L"-memtest -passes:500", L"-memtest -frob"}) {
        SCOPED_TRACE(Narrow(bad));
        const HeadlessRun r = Run(bad);
        ASSERT_TRUE(r.exitCode.has_value());
        EXPECT_EQ(*r.exitCode, 1) << r.err;
        EXPECT_TRUE(Has(r.err, "Usage:")) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// A normal instance runs hidden in the notification area: the one-shot run
// neither waits for it nor brings it up, and ends the way it does alone.
TEST_F(OneShot, RunsBesideANormalInstanceWithoutTouchingIt) {
    Process normal = Process::Start(exe_, L"-bg");
    ASSERT_TRUE(normal.Valid());
    HWND main = WaitForWindow(normal.Pid(), MainDialog(), kWindowMs);
    ASSERT_NE(main, nullptr) << Describe(normal.Pid());
    ASSERT_FALSE(IsWindowVisible(main));
    const HeadlessRun r = Run(L"-clean:ws -json");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "\"status\":\"done\"")) << r.out;
    EXPECT_TRUE(normal.Running());
    EXPECT_TRUE(HoldsFor([&] { return !IsWindowVisible(main); }, 1000)) << "the running instance was brought up";
    Post(main, WM_SYSCOMMAND, kSysCmdExit, 0);
    EXPECT_TRUE(normal.WaitExit(kExitMs).has_value());
}

// A copy whose name selects the installer still only cleans: the one-shot
// mode never starts an installer mode.
TEST_F(OneShot, InstallerNamedCopyOnlyCleans) {
    ASSERT_TRUE(CopyFileW(exe_.c_str(), (folder_ + L"\\Mnemora_Setup.exe").c_str(), FALSE));
    const HeadlessRun r = Run(L"-clean:ws -json", L"Mnemora_Setup.exe");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("{\"version\":", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
}

}  // namespace
