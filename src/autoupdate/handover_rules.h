#pragma once
// Pure decisions of the update hand-over: which arguments are acceptable,
// the backup's name and the question put to the user.
#include <string>
#include <string_view>

// A full path (drive-rooted or UNC) of an ".exe" (any letter case) holding
// no wildcard, quote, "%" or control character.
bool IsHandoverTargetPath(std::u16string_view path);
// The old executable's path up to the last "." of its file name (the whole
// path when the name has none), "_", the old version, ".exe".
std::u16string HandoverBackupPath(std::u16string_view path, std::u16string_view oldVersion);

struct HandoverQuestion {
    std::u16string caption;
    std::u16string text;
};
HandoverQuestion BuildHandoverQuestion(std::u16string_view oldVersion, std::u16string_view newVersion,
                                       std::u16string_view path, std::u16string_view backup);
