/*
 * Writes the autostart command and recovers the program path from stored commands.
 * CommandProgramPath tries quotes, then the uninstall switch, then ".exe"; SameFilePath compares
 * the result through Fold.
 */
#include "settings/run_value.h"

namespace {

char16_t Fold(char16_t c) {
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c - u'A' + u'a');
    if (c == u'/') return u'\\';
    return c;
}

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view Trim(std::u16string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::u16string RunValueData(std::u16string_view exePath) {
    std::u16string data;
    // Six extra characters: two quotes and the four of " -bg".
    data.reserve(exePath.size() + 6);
    data += u'"';
    data += exePath;
    data += u"\" -bg";
    return data;
}

std::u16string CommandProgramPath(std::u16string_view command, FileTest isFile) {
    command = Trim(command);
    if (!command.empty() && command.front() == u'"') {
        const size_t close = command.find(u'"', 1);
        // With no closing quote, everything after the opening one is taken.
        return std::u16string(command.substr(1, close == std::u16string_view::npos ? std::u16string_view::npos
                                                                                   : close - 1));
    }
    if (isFile) {
        constexpr std::u16string_view kSwitch = u" -?uninstall";
        // Searches backwards, with at on the candidate's last character. In "C:\a.exe dir\b.exe
        // -?uninstall" (30 characters) the switch starts at 18, giving "C:\a.exe dir\b.exe"; the
        // ".exe" scan below would stop at "C:\a.exe".
        for (size_t at = command.size(); at >= kSwitch.size();) {
            --at;
            const size_t start = at + 1 - kSwitch.size();
            bool match = true;
            for (size_t k = 0; k < kSwitch.size() && match; ++k) match = Fold(command[start + k]) == kSwitch[k];
            const size_t end = start + kSwitch.size();
            if (!match || (end < command.size() && !IsSpace(command[end]))) continue;
            const std::u16string_view program = Trim(command.substr(0, start));
            if (!program.empty() && isFile(program)) return std::u16string(program);
            // Only the last whole-word switch is tried; if the text before it is no file, the
            // ".exe" scan decides.
            break;
        }
    }
    // The word-end test skips the folder in "C:\my.exes\p.exe".
    for (size_t i = 0; i + 4 <= command.size(); ++i) {
        if (Fold(command[i]) == u'.' && Fold(command[i + 1]) == u'e' && Fold(command[i + 2]) == u'x' &&
            Fold(command[i + 3]) == u'e' && (i + 4 == command.size() || IsSpace(command[i + 4])))
            return std::u16string(command.substr(0, i + 4));
    }
    return std::u16string(command);
}

bool SameFilePath(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}
