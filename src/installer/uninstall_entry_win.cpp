/*
 * Creates, reads back and deletes a single registry key named after the product, in the machine
 * hive for all users and in the user's hive otherwise. Writing and reading build the same path
 * from the product name, so both must see the same name and the same allUsers value to meet. The
 * stored uninstall command is the only record of where the program lives: the folder is derived
 * from it, and deletion compares it with a program path first. Nothing is cached, so each call
 * asks the registry again.
 */
#include "installer/uninstall_entry_win.h"

#include <windows.h>

#include <vector>

#include "app/app_state.h"
#include "framework/file_io_win.h"
#include "framework/wstr_win.h"
#include "installer/install_rules.h"
#include "installer/silent_install_args.h"
#include "lang/lang_archive.h"
#include "settings/run_value.h"

namespace {

HKEY Root(bool allUsers) { return allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

bool SetText(HKEY key, const wchar_t* name, const std::wstring& text) {
    // REG_SZ data must include its terminating zero, hence size + 1: "abc" is written as 8 bytes.
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

std::wstring Info(int id) { return Ws(AppInfoText(id)); }

std::wstring UninstallParentKey() {
    std::wstring k = Ws(kUninstallKeyPrefix);
    // The product name is appended directly to the prefix, so its last character is the separator
    // and has to go to name the parent key.
    k.pop_back();
    return k;
}

}  // namespace

std::wstring UninstallKeyPath() { return Ws(kUninstallKeyPrefix) + Ws(App().ProductName); }

namespace {
// The CompanyName of the version resource (resources/Mnemora.rc).
constexpr wchar_t kPublisherName[] = L"Mnemora developers";
}  // namespace

bool WriteUninstallEntry(const std::wstring& exePath, bool allUsers) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(Root(allUsers), UninstallKeyPath().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const bool german = LangIndex() == 0;
    const std::wstring page = Info(german ? 23 : 24);
    // Apps & Features shows this in KB: the installed program's own size.
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    // 200 KB stands in when the attributes cannot be read or the file has 4 GB or more.
    DWORD size = 200;
    if (GetFileAttributesExW(exePath.c_str(), GetFileExInfoStandard, &attributes) && attributes.nFileSizeHigh == 0)
        size = (attributes.nFileSizeLow + 1023) / 1024;
    bool ok = SetText(key, L"DisplayName", Ws(App().ProductName));
    // The call stands before "&& ok" here and below, so one failed value does not keep the later
    // ones from being written. A false result can therefore leave a partly filled key behind.
    ok = SetText(key, L"UninstallString", Ws(UninstallCommandLine(Us(exePath)))) && ok;
    ok = SetText(key, L"QuietUninstallString", Ws(QuietUninstallCommandLine(Us(exePath)))) && ok;
    ok = RegSetValueExW(key, L"EstimatedSize", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&size), sizeof(size)) ==
             ERROR_SUCCESS &&
         ok;
    // Shown, never run, so it keeps its plain form.
    ok = SetText(key, L"DisplayIcon", exePath + L",0") && ok;
    ok = SetText(key, L"URLInfoAbout", page) && ok;
    ok = SetText(key, L"URLUpdateInfo", page + L"/History") && ok;
    ok = SetText(key, L"Comments", Info(19)) && ok;
    // Text 22 is empty in the shipped archive, which left a bare "com" as the
    // publisher; the version resource's company name is what Windows shows.
    const std::wstring publisherStem = Info(22);
    ok = SetText(key, L"Publisher", publisherStem.empty() ? std::wstring(kPublisherName)
                                                         : publisherStem + (german ? L"de" : L"com")) &&
         ok;
    // What Apps & Features shows and offers: the version, and neither a
    // change nor a repair button (the installer has neither).
    const std::wstring product = Info(19);
    // The version is what follows the last space, so "Name 1.2" gives "1.2". Without a space rfind
    // returns npos, npos + 1 wraps to 0 and the whole text is written.
    ok = SetText(key, L"DisplayVersion", product.substr(product.rfind(L' ') + 1)) && ok;
    const DWORD one = 1;
    for (const wchar_t* name : {L"NoModify", L"NoRepair"})
        ok = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof(one)) ==
                 ERROR_SUCCESS &&
             ok;
    RegCloseKey(key);
    return ok;
}

std::wstring RegisteredUninstallCommand(bool allUsers) {
    const std::wstring key = UninstallKeyPath();
    DWORD size = 0;
    // This first call only asks for the size in bytes; a missing key or value ends here with an
    // empty result.
    if (RegGetValueW(Root(allUsers), key.c_str(), L"UninstallString", RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
        ERROR_SUCCESS)
        return {};
    std::vector<wchar_t> buf(size / sizeof(wchar_t) + 1);
    size = static_cast<DWORD>(buf.size() * sizeof(wchar_t));
    // If the value has grown since the size was asked, this call fails and the result is empty,
    // not cut off. On success RegGetValueW guarantees the terminating zero that the return relies
    // on.
    if (RegGetValueW(Root(allUsers), key.c_str(), L"UninstallString", RRF_RT_REG_SZ, nullptr, buf.data(), &size) !=
        ERROR_SUCCESS)
        return {};
    return buf.data();
}

std::wstring InstalledFolder(bool allUsers) { return Ws(FolderOfCommand(Us(RegisteredUninstallCommand(allUsers)), IsExistingFile)); }

bool DeleteUninstallEntryOf(const std::wstring& exePath, bool allUsers) {
    const std::wstring command = RegisteredUninstallCommand(allUsers);
    if (command.empty() || !CommandNamesProgram(Us(command), Us(exePath), IsExistingFile)) return false;
    HKEY parent = nullptr;
    if (RegOpenKeyExW(Root(allUsers), UninstallParentKey().c_str(), 0, KEY_ALL_ACCESS, &parent) != ERROR_SUCCESS)
        return false;
    // RegDeleteKeyW removes the key with its values but refuses one that has subkeys, which gives
    // false here.
    const bool ok = RegDeleteKeyW(parent, Ws(App().ProductName).c_str()) == ERROR_SUCCESS;
    RegCloseKey(parent);
    return ok;
}
