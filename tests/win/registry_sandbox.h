/*
 * Gives tests raw access to registry values and two guard objects that undo their changes on
 * destruction. The free functions open a key for one operation and close it before returning;
 * TestRunValue builds on them for a single named value. PrivateCurrentUser redirects
 * HKEY_CURRENT_USER for the whole process, so while it is active the other helpers work on the
 * private key as well. A TestRunValue created under the redirection must be destroyed before it,
 * or its removal would act on the real hive.
 */
#pragma once
// Registry helpers of the Windows tests: the current user's hive redirected
// to a private key for one test (RegOverridePredefKey), raw value access, and
// a Run value under a test name that is always removed again.
#include <windows.h>
#include <shlwapi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "settings/autostart_win.h"

namespace registry_test {

struct RawValue {
    // Stays false when the key, the value or the read is missing. An empty value that exists gives
    // true with no bytes.
    bool exists = false;
    DWORD type = 0;
    std::vector<uint8_t> bytes;
};

inline RawValue ReadRaw(HKEY root, const wchar_t* path, const std::wstring& name) {
    RawValue v;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return v;
    DWORD size = 0;
    // Asks for type and size first, then reads into a buffer of that size. The final resize
    // follows the size the second call reports.
    if (RegQueryValueExW(key, name.c_str(), nullptr, &v.type, nullptr, &size) == ERROR_SUCCESS) {
        v.bytes.resize(size);
        v.exists = RegQueryValueExW(key, name.c_str(), nullptr, &v.type, v.bytes.data(), &size) == ERROR_SUCCESS;
        v.bytes.resize(size);
    }
    RegCloseKey(key);
    return v;
}

inline bool WriteRaw(HKEY root, const wchar_t* path, const std::wstring& name, DWORD type,
                     const std::vector<uint8_t>& bytes) {
    HKEY key = nullptr;
    // Creates the key if it is missing. The bytes are stored unchanged, so a test can write a
    // string without a terminator or under the wrong type.
    if (RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const bool ok = RegSetValueExW(key, name.c_str(), 0, type, bytes.data(), static_cast<DWORD>(bytes.size())) ==
                    ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

inline void DeleteValue(HKEY root, const wchar_t* path, const std::wstring& name) {
    HKEY key = nullptr;
    // A missing key or value is no error, which lets Remove run before anything was written.
    if (RegOpenKeyExW(root, path, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueW(key, name.c_str());
    RegCloseKey(key);
}

inline std::vector<uint8_t> Utf16Bytes(const std::wstring& s, bool terminated = true) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.c_str());
    // With the terminator "ab" gives 6 bytes, without it 4.
    std::vector<uint8_t> out(p, p + (s.size() + (terminated ? 1 : 0)) * sizeof(wchar_t));
    return out;
}

// The Run value of this user under a test name; removed on both ends.
class TestRunValue {
public:
    explicit TestRunValue(std::wstring name) : name_(std::move(name)) { Remove(); }
    ~TestRunValue() { Remove(); }
    TestRunValue(const TestRunValue&) = delete;
    TestRunValue& operator=(const TestRunValue&) = delete;
    const std::wstring& Name() const { return name_; }
    bool Write(DWORD type, const std::vector<uint8_t>& bytes) const {
        return WriteRaw(HKEY_CURRENT_USER, kRunKey, name_, type, bytes);
    }
    RawValue Read() const { return ReadRaw(HKEY_CURRENT_USER, kRunKey, name_); }
    void Remove() const { DeleteValue(HKEY_CURRENT_USER, kRunKey, name_); }

private:
    std::wstring name_;
};

// HKEY_CURRENT_USER of this process points at a fresh private key (opened
// with `access`) for the object's lifetime; the key goes again afterwards.
class PrivateCurrentUser {
public:
    explicit PrivateCurrentUser(REGSAM access = KEY_ALL_ACCESS) {
        // The process id keeps test processes running at the same time apart. The delete that
        // follows clears what an earlier run with the same id left behind.
        path_ = L"Software\\MnemoraTests\\hkcu-" + std::to_wstring(GetCurrentProcessId());
        SHDeleteKeyW(HKEY_CURRENT_USER, path_.c_str());
        HKEY created = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created,
                            nullptr) != ERROR_SUCCESS)
            return;
        RegCloseKey(created);
        // Opened a second time so that the redirected key carries only the rights in `access`. On
        // any failure active_ stays false and the real hive is still in use, so a test has to
        // check Active() first.
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, access, &key_) != ERROR_SUCCESS) return;
        active_ = RegOverridePredefKey(HKEY_CURRENT_USER, key_) == ERROR_SUCCESS;
    }
    ~PrivateCurrentUser() {
        // The redirection must end first: path_ is relative to the real hive and would otherwise
        // be looked up inside the private key.
        if (active_) RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        if (key_) RegCloseKey(key_);
        SHDeleteKeyW(HKEY_CURRENT_USER, path_.c_str());
        // Removes the parent only when it is empty, so another process's private key survives.
        SHDeleteEmptyKeyW(HKEY_CURRENT_USER, L"Software\\MnemoraTests");
    }
    PrivateCurrentUser(const PrivateCurrentUser&) = delete;
    PrivateCurrentUser& operator=(const PrivateCurrentUser&) = delete;
    bool Active() const { return active_; }

private:
    std::wstring path_;
    HKEY key_ = nullptr;
    bool active_ = false;
};

}  // namespace registry_test
