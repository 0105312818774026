#pragma once
// The command line the program registers to start with (Run value, uninstall
// registration) and the program path a stored command names.
#include <string>
#include <string_view>

// The Run value's data: the program's full path in double quotes, then " -bg".
std::u16string RunValueData(std::u16string_view exePath);

// The program a stored command line names: the text between the first pair of
// double quotes when it starts with one; for the older unquoted form, the text
// up to and including the first ".exe" that ends a word (any letter case); the
// whole trimmed text when neither applies.
std::u16string CommandProgramPath(std::u16string_view command);

// Whether two paths name the same file as Windows compares names: equal apart
// from ASCII letter case and the direction of slashes.
bool SameFilePath(std::u16string_view a, std::u16string_view b);

// Whether a stored command line starts the program at exePath.
inline bool CommandNamesProgram(std::u16string_view command, std::u16string_view exePath) {
    return SameFilePath(CommandProgramPath(command), exePath);
}
