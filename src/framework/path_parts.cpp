/*
 * Cuts a path at its last backslash as plain text, without asking the file system.
 */
#include "framework/path_parts.h"

std::u16string ParentFolder(std::u16string_view path) {
    const size_t slash = path.rfind(u'\\');
    if (slash == std::u16string_view::npos) return std::u16string(path);
    return std::u16string(path.substr(0, slash));
}

std::u16string FolderOfFile(std::u16string_view path) {
    std::u16string folder = ParentFolder(path);
    // "C:\a.txt" is cut to "C:" and becomes "C:\"; a bare "C:" was not cut, so it stays.
    if (folder.size() == 2 && folder[1] == u':' && folder.size() < path.size()) folder += u'\\';
    return folder;
}
