#pragma once
// The command line the program registers to start with (Run value, uninstall
// registration) and the program path a stored command names.
#include <string>
#include <string_view>

// The Run value's data: the program's full path in double quotes, then " -bg".
std::u16string RunValueData(std::u16string_view exePath);

// Whether a path names an existing file; given by the caller's shell.
using FileTest = bool (*)(std::u16string_view path);

// The program a stored command line names: the text between the first pair of
// double quotes when it starts with one; for the older unquoted form, the text
// before the last " -?uninstall" when isFile says it names a file (a folder may
// hold ".exe" in its name), else the text up to and including the first ".exe"
// that ends a word (any letter case); the whole trimmed text when none applies.
std::u16string CommandProgramPath(std::u16string_view command, FileTest isFile = nullptr);

// Whether two paths name the same file as Windows compares names: equal apart
// from ASCII letter case and the direction of slashes.
bool SameFilePath(std::u16string_view a, std::u16string_view b);

// Whether a stored command line starts the program at exePath.
inline bool CommandNamesProgram(std::u16string_view command, std::u16string_view exePath, FileTest isFile = nullptr) {
    return SameFilePath(CommandProgramPath(command, isFile), exePath);
}
