/*
 * Writes, deletes and reads one text value under the Run key, of the machine or of the current
 * user as allUsers says. Each call opens and closes the key for itself, and each failure, such as
 * missing rights to the machine's key, comes back as false.
 */
#include "installer/autostart_standin_win.h"

#include <windows.h>

#include <vector>

namespace {

constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

HKEY Root(bool allUsers) { return allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

}  // namespace

bool AutostartWriteStandIn(const std::wstring& name, const std::wstring& data, bool allUsers) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(Root(allUsers), kRunKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return false;
    // The size is in bytes and includes the terminator: two characters give (2 + 1) * 2 = 6.
    const LSTATUS r = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                     static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

bool AutostartDisableStandIn(const std::wstring& name, bool allUsers) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(Root(allUsers), kRunKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return false;
    const LSTATUS r = RegDeleteValueW(key, name.c_str());
    RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

bool AutostartReadStandIn(const std::wstring& name, bool allUsers, std::wstring* data) {
    DWORD size = 0;
    // The first call asks for the size in bytes and refuses a value that is not REG_SZ.
    if (RegGetValueW(Root(allUsers), kRunKey, name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return false;
    // One spare character: 6 bytes give a buffer of 4. A value that outgrows it before the second
    // call makes that call fail, and data stays untouched.
    std::vector<wchar_t> buf(size / sizeof(wchar_t) + 1);
    size = static_cast<DWORD>(buf.size() * sizeof(wchar_t));
    if (RegGetValueW(Root(allUsers), kRunKey, name.c_str(), RRF_RT_REG_SZ, nullptr, buf.data(), &size) !=
        ERROR_SUCCESS)
        return false;
    data->assign(buf.data());
    return true;
}
