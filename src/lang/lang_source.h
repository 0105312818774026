#pragma once
// Turns the UTF-8 language source files into the archive's UTF-16 text:
// BOM first, CR LF line ends, "##" only where a section starts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Strict UTF-8 decoding (no overlong forms, no surrogates, nothing above
// U+10FFFF). On failure returns false and sets *badOffset (if given) to the
// byte offset of the offending sequence; out is then unspecified.
bool Utf8ToUtf16(std::string_view in, std::u16string& out, size_t* badOffset = nullptr);

// CR LF, lone LF and lone CR all become CR LF.
std::u16string NormaliseLineEnds(std::u16string_view text);

// UTF-16 units as little-endian bytes.
std::vector<uint8_t> Utf16LeBytes(std::u16string_view text);

struct LangSourceFile {
    std::string name;   // for messages only
    std::string bytes;  // raw file content, UTF-8 with optional BOM
};

// Joins the files in the given order into the archive text: U+FEFF, then each
// file's text with its BOM stripped and line ends normalised; a file that does
// not end with a line end gets one, so its last line is not lost. Fails, with
// a message naming file and line, on invalid UTF-8 or on "##" anywhere but at
// the very start of a file.
bool BuildLangText(const std::vector<LangSourceFile>& files, std::u16string& text, std::string& error);
