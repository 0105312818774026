/*
 * Reads one text value from a Run key in two calls, first the size and then the data; the caller's
 * string changes only on success.
 */
#include "installer/run_value_read_win.h"

#include <windows.h>

#include <vector>

#include "settings/autostart_win.h"

bool ReadRunValue(const std::wstring& name, bool allUsers, std::wstring* data) {
    const HKEY root = allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    DWORD size = 0;
    if (RegGetValueW(root, kRunKey, name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS) return false;
    // The spare character keeps the buffer from being empty when the size is 0.
    std::vector<wchar_t> buf(size / sizeof(wchar_t) + 1);
    size = static_cast<DWORD>(buf.size() * sizeof(wchar_t));
    if (RegGetValueW(root, kRunKey, name.c_str(), RRF_RT_REG_SZ, nullptr, buf.data(), &size) != ERROR_SUCCESS)
        return false;
    data->assign(buf.data());
    return true;
}
