#pragma once
// Decisions behind the INI file's location and encoding that need no system
// call: the portable-name rule, folder normalisation, the choice between the
// file beside the exe, the application-data file and the "-ini" path, the
// leading-integer parse and the UTF-16 rewrite decision.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Appends "\" and collapses every run of backslashes to one, then
// lower-cases (ASCII; see above).
std::u16string NormalizeFolder(std::u16string_view folder);

// Folder part of a full path including its last "\", and the file name after it.
std::u16string_view FolderOfPath(std::u16string_view path);
std::u16string_view FileNameOfPath(std::u16string_view path);

// Joins a folder and a file name with exactly one "\" between them.
std::u16string JoinPath(std::u16string_view folder, std::u16string_view name);

// A copy is portable when "_p", "_portable" or "_port" first occurs in its
// lower-cased file name after the first character.
bool IsPortableExeName(std::u16string_view exeFileName);

// True when the normalised exe folder lies inside the normalised temporary folder.
bool IsInsideFolder(std::u16string_view folder, std::u16string_view parent);

// The "-ini" command-line path counts only when longer than 3 characters.
bool IsUsableIniArgument(std::u16string_view iniArg);

enum class IniLocation { BesideExe, AppData, CommandLine };

// Where the INI file lives: beside the exe when it can be kept there, else
// the "-ini" path or the application-data file. The probe is only run when the file
// beside the exe could be kept at all, because it writes into that file.
IniLocation ChooseIniLocation(bool exeInTemp, bool besideIsFile, const std::function<bool()>& probe,
                              std::u16string_view iniArg);

// Leading-integer parse as the C library reads it: leading blanks, an
// optional sign, then digits; anything else ends the number, no digits give
// 0. Values beyond the int range saturate instead of wrapping.
int ParseLeadingInt(std::u16string_view text);

// Encoding check of an existing INI file.
enum class IniEncodingAction {
    Keep,          // already UTF-16LE with FF FE
    ConvertAnsi,   // 8-bit text: convert all of it and rewrite with the mark
    LeaveAlone,    // could not be opened: never rewrite what could not be read
    CreateMarked,  // no file at all: create one holding only the mark
};
IniEncodingAction DecideIniEncoding(bool exists, bool opened, std::string_view headBytes);

// The bytes of the rewritten file: FF FE followed by the text in UTF-16LE.
std::string Utf16LeFileBytes(std::u16string_view text);
