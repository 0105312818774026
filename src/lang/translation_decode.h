#pragma once
// Turns a translation file's bytes into text, whole: a UTF-16 byte-order
// mark or a UTF-8 one decides, otherwise valid UTF-8 is taken as such and
// anything else goes to the system's ANSI code page in one piece, so no
// double-byte character is ever split.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Largest translation file read; the shipped English section is about 5 KB.
inline constexpr size_t kMaxTranslationFileBytes = 4u << 20;

// The system's ANSI conversion (the shell passes MultiByteToWideChar).
using AnsiDecoder = std::function<std::u16string(const uint8_t* bytes, size_t count)>;

enum class TextEncoding { Utf16Le, Utf16Be, Utf8Bom, Utf8, Ansi };

TextEncoding DetectTextEncoding(const uint8_t* bytes, size_t count);

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool IsValidUtf8(const uint8_t* bytes, size_t count);

// The decoded text, without its byte-order mark; an odd last byte of a
// UTF-16 file is dropped, a malformed sequence after a UTF-8 mark becomes
// U+FFFD.
std::u16string DecodeTranslationBytes(const std::vector<uint8_t>& bytes, const AnsiDecoder& ansi);
