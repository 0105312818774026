/*
 * Deletes private temporary folders left behind by earlier runs, and keeps a per-user registry
 * list of folders whose removal is still pending. StartLeftoverSweep gives a heap copy of the
 * product name to a thread, which reads the list, passes it with the temporary folder to
 * RemoveLeftoverFolders and stores what stays. Listed folders and those found by name both go
 * through RemoveIfLeftover, where IsRemovableLeftover decides from the entries, the age and the
 * recorded flag. AddPendingRemoval extends the same list for a later sweep.
 */
#include "installer/leftover_sweep_win.h"

#include <algorithm>

#include "framework/file_io_win.h"
#include "framework/wstr_win.h"
#include "installer/leftover_rules.h"

namespace {

constexpr wchar_t kPendingValue[] = L"PendingRemoval";

std::wstring ProductKey(const std::wstring& product) { return L"Software\\" + product; }

// FILETIME counts 100-nanosecond steps in two 32-bit halves; joined into one signed number, two
// times can be compared and subtracted.
int64_t Ticks(FILETIME t) { return (static_cast<int64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// Ordinal and ignoring case, so the answer does not change with the user's language.
bool SameFolder(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() && CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                                        static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Removes one folder when the rules allow it; true when it is gone.
bool RemoveIfLeftover(const std::wstring& folder, const std::wstring& name, const std::wstring& product, FILETIME now,
                      bool recorded) {
    // Held without share-delete and opened as itself, never what a link points to.
    CFileHandle held(CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    // A folder that is already gone counts as removed, so its entry leaves the record; any other
    // failure, such as a sharing violation, keeps it there.
    if (!held.Valid()) return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
    BY_HANDLE_FILE_INFORMATION info{};
    // Read from the handle, not the path, so the attributes belong to the object being held. A
    // plain file under that name is refused.
    if (!GetFileInformationByHandle(held.Get(), &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return false;
    const bool link = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // The later of the two times counts: a folder made last month that got a new file an hour ago
    // is one hour old.
    const int64_t newest = Ticks(info.ftCreationTime) > Ticks(info.ftLastWriteTime) ? Ticks(info.ftCreationTime)
                                                                                    : Ticks(info.ftLastWriteTime);
    // Ten million steps make a second: a difference of 36,000,000,000 gives 3600, one hour. A time
    // later than now gives a negative age.
    const int64_t ageSeconds = (Ticks(now) - newest) / 10000000;

    std::vector<std::wstring> names;
    std::vector<DWORD> attributes;
    // A link is not listed, because the search would run in its target; the rules see it with no
    // entries.
    if (!link) {
        WIN32_FIND_DATAW fd;
        HANDLE find = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0);
        // Even an empty folder lists "." and "..", so a failure here means it could not be read,
        // and nothing is deleted.
        if (find == INVALID_HANDLE_VALUE) return false;
        do {
            const std::wstring n = fd.cFileName;
            if (n == L"." || n == L"..") continue;
            names.push_back(n);
            attributes.push_back(fd.dwFileAttributes);
        } while (FindNextFileW(find, &fd));
        FindClose(find);
    }
    std::vector<std::u16string> keep;
    std::vector<LeftoverEntry> entries;
    // With the room reserved, push_back does not move the strings in keep, so entries that refer
    // to them stay valid until the rules have run.
    keep.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        keep.push_back(Us(names[i]));
        const DWORD a = attributes[i];
        // The flag is true for a plain file, false for a subfolder or a link.
        entries.push_back({keep.back(), (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0});
    }
    if (!IsRemovableLeftover(Us(name), link, ageSeconds, entries, Us(product), recorded)) return false;
    // Programs first: one still running keeps the folder whole, its script included.
    std::stable_partition(names.begin(), names.end(), [](const std::wstring& n) {
        // The name must be longer than the ending: "a.EXE" counts as a program, a bare ".exe" does
        // not.
        return n.size() > 4 && CompareStringOrdinal(n.c_str() + n.size() - 4, 4, L".exe", 4, TRUE) == CSTR_EQUAL;
    });
    for (const std::wstring& n : names) {
        const std::wstring file = folder + L"\\" + n;
        // DeleteFileW refuses a read-only file, so the attribute is cleared first.
        SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        // The first refusal ends the attempt and leaves the remaining files alone; a recorded
        // folder then stays on the record for another try.
        if (!DeleteFileW(file.c_str())) return false;
    }
    // Our own handle denies deletion, so it has to be closed before the folder can be removed.
    // RemoveDirectoryW takes only an empty folder, and for a link removes the link, not its
    // target.
    held.Close();
    return RemoveDirectoryW(folder.c_str()) != FALSE;
}

DWORD WINAPI SweepThread(void* param) {
    std::wstring* product = static_cast<std::wstring*>(param);
    wchar_t buf[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH + 1, buf);
    // A result above MAX_PATH is the size needed, not a length; that and 0 both give an empty path
    // and no sweep. Trailing backslashes go so that SameFolder can match a parent cut off before
    // its slash: "C:\T\" becomes "C:\T", while the root "C:\" keeps its own.
    std::wstring temp(buf, n <= MAX_PATH ? n : 0);
    while (temp.size() > 3 && temp.back() == L'\\') temp.pop_back();
    if (!temp.empty()) {
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        const std::vector<std::wstring> recorded = ReadPendingRemovals(*product);
        const std::vector<std::wstring> left = RemoveLeftoverFolders(temp, *product, now, recorded);
        // left holds recorded entries and nothing else, so equal counts mean an unchanged list and
        // no write is needed.
        if (left.size() != recorded.size()) WritePendingRemovals(*product, left);
    }
    delete product;
    return 0;
}

}  // namespace

std::vector<std::wstring> RemoveLeftoverFolders(const std::wstring& temp, const std::wstring& product, FILETIME now,
                                                const std::vector<std::wstring>& recorded) {
    std::vector<std::wstring> left;
    // The record's folders first: only ours by name and place, the rules decide the rest.
    for (const std::wstring& folder : recorded) {
        // "C:\T\Mnemora-1" splits into "C:\T" and "Mnemora-1". An entry that fails the place or
        // name test is not put in left, so it drops off the record with nothing on disk touched.
        const size_t slash = folder.find_last_of(L'\\');
        if (slash == std::wstring::npos || !SameFolder(folder.substr(0, slash), temp)) continue;
        const std::wstring name = folder.substr(slash + 1);
        if (!IsPrivateFolderName(Us(name))) continue;
        if (!RemoveIfLeftover(folder, name, product, now, true)) left.push_back(folder);
    }
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileExW((temp + L"\\Mnemora-*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) return left;
    // Names are collected first and the search closed, so no folder is deleted while the listing
    // is still running.
    std::vector<std::wstring> found;
    do {
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsPrivateFolderName(U(fd.cFileName)))
            found.push_back(fd.cFileName);
    } while (FindNextFileW(find, &fd));
    FindClose(find);
    // The result is not needed: a folder that stays can be found by its name at the next sweep.
    for (const std::wstring& name : found) RemoveIfLeftover(temp + L"\\" + name, name, product, now, false);
    return left;
}

std::vector<std::wstring> ReadPendingRemovals(const std::wstring& product) {
    std::vector<std::wstring> out;
    DWORD size = 0;
    const std::wstring key = ProductKey(product);
    // The first call asks only for the size in bytes. A value of another type, or one above 64 KB,
    // reads as an empty record.
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), kPendingValue, RRF_RT_REG_MULTI_SZ, nullptr, nullptr, &size) !=
            ERROR_SUCCESS ||
        size > 64 * 1024)
        return out;
    std::wstring buf(size / sizeof(wchar_t) + 2, L'\0');
    size = static_cast<DWORD>(buf.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), kPendingValue, RRF_RT_REG_MULTI_SZ, nullptr, buf.data(), &size) !=
        ERROR_SUCCESS)
        return out;
    // The strings lie end to end and an empty one closes the list: A, 0, B, 0, 0 gives A and B.
    for (const wchar_t* p = buf.c_str(); *p; p += wcslen(p) + 1) out.emplace_back(p);
    return out;
}

void WritePendingRemovals(const std::wstring& product, const std::vector<std::wstring>& folders) {
    const std::wstring key = ProductKey(product);
    if (folders.empty()) {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, key.c_str(), kPendingValue);
        // The key goes too when nothing else lives in it.
        HKEY k = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return;
        // Starting at 1, the counts read as "not empty" unless the query fills them in.
        DWORD subkeys = 1, values = 1;
        const bool empty = RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                                            nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
                           subkeys == 0 && values == 0;
        RegCloseKey(k);
        // RegDeleteKeyW refuses a key with subkeys but not one with values, so the values had to
        // be counted too.
        if (empty) RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
        return;
    }
    // Each path gets its own terminator and one more ends the list: folders A and B make five
    // characters, ten bytes, and the size passed below includes the terminators.
    std::wstring data;
    for (const std::wstring& f : folders) data += f + L'\0';
    data += L'\0';
    RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), kPendingValue, REG_MULTI_SZ, data.c_str(),
                    static_cast<DWORD>(data.size() * sizeof(wchar_t)));
}

// Rewrites the whole list with folder at the end; one already listed, in whatever letter case,
// changes nothing. At 32 entries the first, which is the oldest, makes room.
void AddPendingRemoval(const std::wstring& product, const std::wstring& folder) {
    std::vector<std::wstring> all = ReadPendingRemovals(product);
    for (const std::wstring& f : all)
        if (SameFolder(f, folder)) return;
    // Bounded: a record that only grows would be a leak of its own.
    if (all.size() >= 32) all.erase(all.begin());
    all.push_back(folder);
    WritePendingRemovals(product, all);
}

void StartLeftoverSweep(const std::wstring& product) {
    // The thread owns this string and deletes it when done; if no thread starts, it is deleted
    // here. Closing the handle does not stop the thread.
    auto* param = new std::wstring(product);
    HANDLE thread = CreateThread(nullptr, 0, SweepThread, param, 0, nullptr);
    if (thread) CloseHandle(thread);
    else delete param;
}
