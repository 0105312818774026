/*
 * Finds out whether the process may write machine-wide registry data by doing it: each probe makes
 * a real change and then removes it. IsAdminHklm and IsAdminHkcr run their probe through Cached,
 * which keeps the answer in the application state.
 */
#include "settings/admin_test_win.h"

#include <windows.h>

#include "app/app_state.h"
#include "settings/reg_key_win.h"

namespace {

constexpr wchar_t kHklmKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr wchar_t kHklmValue[] = L"_________ADMIN_TEST_Tallowmere";
constexpr wchar_t kHkcrKey[] = L"MC-Admin-Test";

// A negative cache means not asked yet. Both 0 and 1 are final, so a refusal is not probed again
// either.
bool Cached(int& cache, bool (*probe)()) {
    if (cache < 0) cache = probe() ? 1 : 0;
    return cache == 1;
}

}  // namespace

bool ProbeAdminHklm() {
    CRegKey key;
    if (!key.Open(HKEY_LOCAL_MACHINE, kHklmKey, KEY_WRITE)) return false;
    const DWORD number = 11111;
    if (RegSetValueExW(key.Get(), kHklmValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                       sizeof(number)) != ERROR_SUCCESS)
        return false;
    RegDeleteValueW(key.Get(), kHklmValue);
    return true;
}

bool ProbeAdminHkcr() {
    {
        CRegKey key;
        if (!key.Create(HKEY_CLASSES_ROOT, kHkcrKey, KEY_SET_VALUE)) return false;
    }
    // Deleted straight from the root the key was created under, so it cannot
    // stay behind because a second open failed.
    return RegDeleteKeyW(HKEY_CLASSES_ROOT, kHkcrKey) == ERROR_SUCCESS;
}

bool IsAdminHklm() { return Cached(App().IsAdminCache, ProbeAdminHklm); }

bool IsAdminHkcr() { return Cached(App().IsAdminHkcrCache, ProbeAdminHkcr); }
