#pragma once
// The hidden batch script that removes a program copy after its process has
// ended (uninstaller copy, a deleted portable copy, an update hand-over copy).
// Every path is quoted and every "%" doubled, so no path character can expand
// a variable, chain a command or act as a wildcard.
#include <string>
#include <string_view>
#include <vector>

struct SelfDeleteScriptPlan {
    std::u16string waitFor;                 // deleted first, retried until it is gone
    std::vector<std::u16string> thenDelete; // deleted once, after waitFor is gone
    std::u16string script;                  // the script's own full path, deleted last
    std::u16string removeFolder;            // optional: a private folder removed at the end when empty
    int attempts = 60;                      // retries of waitFor, about one second apart
    // The system folder, written out so the wait between tries never hangs on
    // the environment (an unset SystemRoot made every try follow at once);
    // empty for "%SystemRoot%\System32".
    std::u16string systemFolder;
};

// The script text with CR LF line ends, or empty when a path cannot be carried
// safely (not a full path below a root, or holds one of " * ? < > | / or a
// control character).
std::u16string BuildSelfDeleteScript(const SelfDeleteScriptPlan& plan);

// A script file name cmd starts without any quoting rule applying: base with
// every character other than ASCII letters, digits, '.', '-' and '_' turned
// into '_', followed by "_selfdestruct.bat".
std::u16string SelfDeleteScriptName(std::u16string_view base);

// Whether a path is a full path below a root (drive-rooted "X:\" or UNC
// "\\server\share\") that the script can carry: never the root itself, no
// trailing "\", no empty part and no part ending in "." or a space (so no "."
// or "..": "DEL" on anything folder-like would empty that folder).
bool IsScriptSafePath(std::u16string_view path);
