#pragma once
// Helpers the end-to-end suites share: the settings file beside a copy,
// INI values, process lists, registry guards and the language archive the
// built exe ships. Header-only parts (the guards) are used by the Windows
// tests of the installer as well.
#include <windows.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "driver.h"

class CLangArchive;

namespace e2e {

// A started copy of the built Mnemora.exe in a fresh folder, with `iniText`
// beside it unless writeIni is false, its visible main window waited for.
// Each failure is reported as a test failure; `main` stays null after one
// that ends the start (no copy, not started, no window).
struct LaunchedCopy {
    std::wstring exe, folder, ini;
    Process process;
    HWND main = nullptr;
};
LaunchedCopy LaunchCopy(const std::string& iniText, const std::wstring& args = L"", bool writeIni = true);

// Button texts of a toolbar of another process, in button order; separators
// give an entry of their own only with withSeparators.
std::vector<std::wstring> ToolbarTexts(HWND bar, bool withSeparators);

// Lower case, as the system compares file names.
std::wstring Lower(std::wstring s);

// The settings file beside an executable ("Mnemora.ini" in its folder),
// read before any other.
std::wstring IniBeside(const std::wstring& exe);
// A value of an INI file; `absent` when the file or the key is missing.
std::wstring IniValue(const std::wstring& ini, const wchar_t* section, const wchar_t* key,
                      const wchar_t* absent = L"<absent>");

// Process ids by lower-cased image name, of every process of the prefix.
std::multimap<std::wstring, DWORD> Processes();

// The language archive the built exe carries, decoded with the program's own
// reader (null when it cannot be read), so expected texts are what the exe ships.
const CLangArchive* ShippedArchive();

// One registry value, put back (or removed) whatever the test did.
class ValueBackup {
public:
    ValueBackup(HKEY root, std::wstring key, std::wstring name) : root_(root), key_(std::move(key)), name_(std::move(name)) {
        DWORD size = 0;
        existed_ = RegGetValueW(root_, key_.c_str(), name_.c_str(), RRF_RT_ANY, &type_, nullptr, &size) == ERROR_SUCCESS;
        if (!existed_) return;
        data_.resize(size);
        RegGetValueW(root_, key_.c_str(), name_.c_str(), RRF_RT_ANY, &type_, data_.data(), &size);
    }
    ~ValueBackup() {
        HKEY key = nullptr;
        if (RegCreateKeyExW(root_, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
            return;
        if (existed_) RegSetValueExW(key, name_.c_str(), 0, type_, data_.data(), static_cast<DWORD>(data_.size()));
        else RegDeleteValueW(key, name_.c_str());
        RegCloseKey(key);
    }
    ValueBackup(const ValueBackup&) = delete;
    ValueBackup& operator=(const ValueBackup&) = delete;

private:
    HKEY root_;
    std::wstring key_, name_;
    bool existed_ = false;
    DWORD type_ = 0;
    std::vector<BYTE> data_;
};

}  // namespace e2e
