/*
 * Looks for a program first in the system folder, then in the accessories folder under the program
 * files, and returns the first path the caller's file test accepts, or an empty string.
 */
#include "mainwnd/owned_program.h"

namespace {

std::u16string Join(std::u16string_view folder, std::u16string_view rest) {
    std::u16string p(folder);
    if (!p.empty() && p.back() != u'\\') p += u'\\';
    p += rest;
    return p;
}

}  // namespace

std::u16string OwnedProgramPath(std::u16string_view name, std::u16string_view systemFolder,
                                std::u16string_view programFiles, FileTest isFile) {
    if (name.empty() || !isFile) return {};
    if (!systemFolder.empty()) {
        const std::u16string system = Join(systemFolder, name);
        if (isFile(system)) return system;
    }
    if (!programFiles.empty()) {
        std::u16string accessories = Join(programFiles, u"Windows NT\\Accessories\\");
        accessories += name;
        if (isFile(accessories)) return accessories;
    }
    return {};
}
