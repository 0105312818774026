/*
 * Writes, deletes, queries and repairs the program's autostart value, in the machine hive for all
 * users and in the user's own hive otherwise. AutostartRefresh reads the stored bytes, has
 * DecideRunValueRefresh compare them with the data AutostartEnable would write, and reopens the
 * key for writing only when a rewrite is due.
 */
#include "settings/autostart_win.h"

#include <windows.h>

#include <vector>

#include "framework/exe_path_win.h"
#include "framework/wstr_win.h"
#include "settings/autostart_rules.h"
#include "settings/ini_rules.h"
#include "settings/reg_key_win.h"
#include "settings/run_value.h"

namespace {

HKEY Root(bool allUsers) { return allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

bool SetString(HKEY key, const std::wstring& name, const std::wstring& data) {
    // The size counts the terminator. Without it StoredValueText would report the value as
    // unterminated and every refresh would rewrite it.
    const DWORD bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()), bytes) ==
           ERROR_SUCCESS;
}

// The value's bytes at their stored size; false when there is no such value.
bool ReadValue(HKEY key, const std::wstring& name, std::vector<uint8_t>* bytes) {
    // Size and data come from two calls, and the value may grow between them; four attempts bound
    // the retry.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD size = 0;
        LONG rc = RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, &size);
        if (rc != ERROR_SUCCESS) return false;
        bytes->assign(size, 0);
        rc = RegQueryValueExW(key, name.c_str(), nullptr, nullptr, bytes->data(), &size);
        if (rc == ERROR_MORE_DATA) continue;  // it grew in between
        if (rc != ERROR_SUCCESS) return false;
        // The value may also have shrunk, so the length is cut to what the second call returned.
        bytes->resize(size);
        return true;
    }
    return false;
}

bool RunsFromTemporaryFolder() {
    const std::wstring temp = TempFolder();
    // An empty temporary folder must be ruled out before normalising, which would turn it into
    // "\".
    return !temp.empty() && IsInsideFolder(NormalizeFolder(Us(ExeFolder())), NormalizeFolder(Us(temp)));
}

std::wstring CurrentData() { return Ws(RunValueData(Us(ExePath()))); }

}  // namespace

bool AutostartWrite(const std::wstring& valueName, const std::wstring& data, bool allUsers) {
    CRegKey key;
    return key.Create(Root(allUsers), kRunKey, KEY_SET_VALUE) && SetString(key.Get(), valueName, data);
}

bool AutostartEnable(const std::wstring& valueName, bool allUsers) {
    return AutostartWrite(valueName, CurrentData(), allUsers);
}

bool AutostartDisable(const std::wstring& valueName, bool allUsers) {
    CRegKey key;
    return key.Open(Root(allUsers), kRunKey, KEY_SET_VALUE) &&
           RegDeleteValueW(key.Get(), valueName.c_str()) == ERROR_SUCCESS;
}

bool AutostartExists(const std::wstring& valueName, bool allUsers) {
    CRegKey key;
    return key.Open(Root(allUsers), kRunKey, KEY_QUERY_VALUE) &&
           RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool AutostartRefresh(const std::wstring& valueName, bool allUsers) {
    CRegKey key;
    // Only the query right is asked for, so the answer does not depend on write access.
    if (!key.Open(Root(allUsers), kRunKey, KEY_QUERY_VALUE)) return false;
    std::vector<uint8_t> bytes;
    const bool exists = ReadValue(key.Get(), valueName, &bytes);
    const std::wstring data = CurrentData();
    if (DecideRunValueRefresh(exists, bytes, Us(data), !RunsFromTemporaryFolder()) == RunValueRefresh::Rewrite) {
        // Without the right to write (all users, not elevated) the value stays as it is.
        CRegKey writable;
        if (writable.Open(Root(allUsers), kRunKey, KEY_SET_VALUE)) SetString(writable.Get(), valueName, data);
    }
    // Tells whether the value was there, not whether a rewrite succeeded.
    return exists;
}
