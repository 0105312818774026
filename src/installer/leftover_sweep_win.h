#pragma once
// Removing this program's leftover private folders from the temporary folder.
#include <windows.h>

#include <string>
#include <vector>

// Removes every folder directly in temp that IsRemovableLeftover allows (age
// counted up to now), each held open without share-delete while its files go,
// so it cannot be swapped for a link meanwhile. recorded lists folders whose
// removal a program that ended left pending: they go whatever their age.
// Returns the recorded folders that still stay (in use or not ours to remove).
std::vector<std::wstring> RemoveLeftoverFolders(const std::wstring& temp, const std::wstring& product, FILETIME now,
                                                const std::vector<std::wstring>& recorded);

// The pending record: folders whose removal a program that ended could not
// make sure of (this user's, kept in the registry under the product's key).
std::vector<std::wstring> ReadPendingRemovals(const std::wstring& product);
void WritePendingRemovals(const std::wstring& product, const std::vector<std::wstring>& folders);
void AddPendingRemoval(const std::wstring& product, const std::wstring& folder);

// At start-up, on a thread of its own: the pending record's folders and every
// stale one, in the system's temporary folder.
void StartLeftoverSweep(const std::wstring& product);
