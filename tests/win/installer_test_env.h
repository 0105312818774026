/*
 * Swaps the installer's outside contacts for in-memory fakes while leaving the registry real, so
 * registry state is saved and put back around each test. A test builds a Fixture first: its
 * members record and clear registry state, then its constructor registers env and launcher as
 * process-wide hooks. The test sets fields of env, runs installer code, and reads what happened
 * from launcher.records, env.asked and the registry or INI helpers. Because hooks, INI path and
 * registry are shared by the process or the user, two Fixtures must not be alive at once.
 */
#pragma once
// Shared set-up of the installer's Windows tests: a sandbox with its own
// shell folders, a recording launcher, an environment whose administrator
// answer, drives, time zone and message-box answers the test sets, and
// backups of every registry value the installer may touch.
#include <windows.h>
#include <shlobj.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "framework/launcher_win.h"
#include "framework_test_env.h"
#include "installer/install_env_win.h"
#include "settings/ini_settings_win.h"
#include "settings_sandbox.h"
#include "tests/e2e/support.h"

namespace installer_test {

using e2e::ValueBackup;

// The record is stored before onStart runs, so the callback already finds it in records, and
// answer is read after it, so the callback can still decide whether the start succeeds. Nothing is
// ever started.
class RecordingLauncher final : public ILauncher {
public:
    bool Start(const LaunchRecord& r) override {
        records.push_back(r);
        if (onStart) onStart(r);
        return answer;
    }
    std::vector<LaunchRecord> records;
    bool answer = true;
    // Runs while the caller waits for the start (what it holds is still held).
    std::function<void(const LaunchRecord&)> onStart;
};

class FakeEnv final : public IInstallEnv {
public:
    explicit FakeEnv(const settings_test::Sandbox& box) {
        desktop = box.Dir(L"Desktop");
        programs = box.Dir(L"Start Menu\\Programs");
        startMenu = box.Dir(L"Start Menu");
        appData = box.Dir(L"AppData");
        temp = box.Dir(L"Temp");
        programFiles = box.Dir(L"Program Files");
    }
    bool IsAdminHkcr() override { return admin; }
    bool IsAdminHklm() override { return admin; }
    bool RunsElevated() override { return elevated; }
    // The per-user and the all-users id of a place give the same sandbox folder, so the path alone
    // does not show which of them was asked for; an id outside the list gives an empty string.
    std::wstring ShellFolder(int csidl) override {
        switch (csidl) {
        case CSIDL_DESKTOP:
        case CSIDL_COMMON_DESKTOPDIRECTORY: return desktop;
        case CSIDL_PROGRAMS:
        case CSIDL_COMMON_PROGRAMS: return programs;
        case CSIDL_STARTMENU:
        case CSIDL_COMMON_STARTMENU: return startMenu;
        case CSIDL_APPDATA: return appData;
        case CSIDL_PROGRAM_FILES: return programFiles;
        default: return {};
        }
    }
    std::wstring TempFolder() override { return temp; }
    std::vector<DriveInfo> Drives() override { return drives; }
    TimeZoneAnswer TimeZone(long* bias) override {
        *bias = zoneBias;
        return zone;
    }
    std::wstring ExePath() override { return exe; }
    // Scripted answers are used up from the front, and once they run out the reply is IDOK: with
    // answers = {IDNO} the first question gets IDNO and the second IDOK. The text is recorded in
    // both cases.
    int Ask(HWND, const std::wstring& text, const std::wstring&, UINT) override {
        asked.push_back(text);
        if (answers.empty()) return IDOK;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }

    bool admin = false;
    bool elevated = false;
    std::wstring desktop, programs, startMenu, appData, temp, programFiles, exe;
    std::vector<DriveInfo> drives;
    TimeZoneAnswer zone = TimeZoneAnswer::Standard;
    long zoneBias = 0;
    std::vector<std::wstring> asked;
    std::deque<int> answers;
};

// The uninstall key of one root: its values kept and the key emptied for the
// test; put back afterwards.
class UninstallKeyBackup {
public:
    // An absent key leaves existed_ false and values_ empty, which tells the destructor to delete
    // without restoring.
    explicit UninstallKeyBackup(HKEY root) : root_(root) {
        HKEY key = nullptr;
        existed_ = RegOpenKeyExW(root_, kPath, 0, KEY_READ, &key) == ERROR_SUCCESS;
        if (existed_) {
            for (DWORD i = 0;; ++i) {
                wchar_t name[256];
                DWORD nameLen = 256, type = 0, size = 0;
                if (RegEnumValueW(key, i, name, &nameLen, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
                Value v{name, type, std::vector<BYTE>(size)};
                // The first call replaced nameLen with the length it found, without the
                // terminator: after UninstallString it holds 15, one too few for the 16 characters
                // the second call must store.
                nameLen = 256;
                RegEnumValueW(key, i, name, &nameLen, nullptr, &type, v.data.data(), &size);
                values_.push_back(std::move(v));
            }
            RegCloseKey(key);
        }
        RegDeleteTreeW(root_, kPath);
        RegDeleteKeyW(root_, kPath);
    }
    ~UninstallKeyBackup() {
        RegDeleteTreeW(root_, kPath);
        RegDeleteKeyW(root_, kPath);
        if (!existed_) return;
        HKEY key = nullptr;
        if (RegCreateKeyExW(root_, kPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) return;
        for (const Value& v : values_)
            RegSetValueExW(key, v.name.c_str(), 0, v.type, v.data.data(), static_cast<DWORD>(v.data.size()));
        RegCloseKey(key);
    }
    UninstallKeyBackup(const UninstallKeyBackup&) = delete;
    UninstallKeyBackup& operator=(const UninstallKeyBackup&) = delete;

    static constexpr const wchar_t* kPath = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Mnemora";

private:
    struct Value {
        std::wstring name;
        DWORD type;
        std::vector<BYTE> data;
    };
    HKEY root_;
    bool existed_ = false;
    std::vector<Value> values_;
};

// A key that did not exist before the test goes again when the test left it empty.
class NewKeyRemover {
public:
    NewKeyRemover(HKEY root, std::wstring path) : root_(root), path_(std::move(path)) {
        HKEY key = nullptr;
        existed_ = RegOpenKeyExW(root_, path_.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
        if (existed_) RegCloseKey(key);
    }
    ~NewKeyRemover() {
        HKEY key = nullptr;
        if (existed_ || RegOpenKeyExW(root_, path_.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
        // Starting at 1 makes a failed query look like a key with contents, and such a key is
        // kept.
        DWORD subkeys = 1, values = 1;
        RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                         nullptr);
        RegCloseKey(key);
        if (subkeys == 0 && values == 0) RegDeleteKeyW(root_, path_.c_str());
    }
    NewKeyRemover(const NewKeyRemover&) = delete;
    NewKeyRemover& operator=(const NewKeyRemover&) = delete;

private:
    HKEY root_;
    std::wstring path_;
    bool existed_ = false;
};

inline constexpr wchar_t kProductKey[] = L"Software\\Mnemora";

inline constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// A missing value, another type and a text too long for the buffer all come back empty, just like
// an empty string; tests read an empty result as gone.
inline std::wstring RegText(HKEY root, const wchar_t* key, const wchar_t* name) {
    wchar_t buf[2048] = {};
    DWORD size = sizeof(buf) - sizeof(wchar_t);
    if (RegGetValueW(root, key, name, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS) return {};
    return buf;
}

inline void SetRegText(HKEY root, const wchar_t* path, const wchar_t* name, const std::wstring& text) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) return;
    // The byte count includes the terminator: abc is stored as (3 + 1) * 2 = 8 bytes.
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

// Everything one installer test needs, undone at its end: the environment and
// launcher seams, the INI store's path, this user's Run value and both
// uninstall keys.
class Fixture {
public:
    Fixture() : env(box) {
        framework_test::EnsureEnvironment();
        savedIni_ = CIniSettings::Path();
        env.exe = box.Root() + L"\\source\\Mnemora_Setup.exe";
        box.Dir(L"source");
        settings_test::WriteBytes(env.exe, std::string("MZ installer test program\0\x01\x02", 30));
        SetInstallEnv(&env);
        SetLauncher(&launcher);
    }
    ~Fixture() {
        // The hooks are cleared while env and launcher still exist, since a destructor's body runs
        // before its members are destroyed.
        SetInstallEnv(nullptr);
        SetLauncher(nullptr);
        CIniSettings::SetPath(savedIni_);
    }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    // Must be declared before env, whose constructor takes its folders from the box.
    settings_test::Sandbox box;
    FakeEnv env;
    RecordingLauncher launcher;

private:
    ValueBackup run_{HKEY_CURRENT_USER, kRunKey, L"Mnemora"};
    ValueBackup runAll_{HKEY_LOCAL_MACHINE, kRunKey, L"Mnemora"};
    UninstallKeyBackup user_{HKEY_CURRENT_USER};
    UninstallKeyBackup machine_{HKEY_LOCAL_MACHINE};
    NewKeyRemover productKey_{HKEY_CURRENT_USER, kProductKey};
    // Declared after productKey_ so that it is destroyed first: the value is dealt with before
    // NewKeyRemover counts what is left in the key.
    ValueBackup pendingRemoval_{HKEY_CURRENT_USER, kProductKey, L"PendingRemoval"};
    std::wstring savedIni_;
};

// A missing key gives the default text and a present but empty one gives an empty string, so tests
// can tell the two apart.
inline std::wstring IniText(const std::wstring& file, const wchar_t* key) {
    wchar_t buf[1024] = L"<none>";
    GetPrivateProfileStringW(L"Program", key, L"<none>", buf, 1024, file.c_str());
    return buf;
}

}  // namespace installer_test
