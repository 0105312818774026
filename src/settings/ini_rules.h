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
// lower-cases (ASCII; see above). A leading "\\" (a network share or a
// "\\?\" long path) stays as it is.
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

// Encoding check of an existing INI file, from its whole content.
enum class IniEncodingAction {
    Keep,          // already UTF-16LE with FF FE
    ConvertAnsi,   // 8-bit text that is not UTF-8: the system code page, rewritten with the mark
    ConvertUtf8,   // UTF-8 (with or without its EF BB BF mark): rewritten as UTF-16LE with the mark
    AddMark,       // UTF-16LE without its mark: the mark is put in front
    LeaveAlone,    // could not be opened, or holds no text: never rewrite it
    CreateMarked,  // no file at all: create one holding only the mark
};
IniEncodingAction DecideIniEncoding(bool exists, bool opened, std::string_view content);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF).
bool IsValidUtf8(std::string_view bytes);
// UTF-8 to UTF-16 without a leading EF BB BF; ill-formed sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view bytes);
// UTF-16LE text without its mark: an even number of bytes, no NUL unit, no
// other control character than TAB, CR and LF, surrogates only in pairs, no
// noncharacter U+FFFE/U+FFFF, and at least one unit in the ASCII range.
bool LooksLikeUnmarkedUtf16(std::string_view bytes);
// False for a file that is no INI text at all (a binary file: NUL bytes and
// not UTF-16): such a file is neither used nor rewritten.
bool HoldsIniText(std::string_view content);

// The bytes of the rewritten file: FF FE followed by the text in UTF-16LE.
std::string Utf16LeFileBytes(std::u16string_view text);
