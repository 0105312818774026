#pragma once
// Small rules of the update exchange that need no system call: the request
// token, numbers in the response, versions, the clipboard markers and the
// choice of the site address.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr char16_t kProduct[] = u"Mnemora";
inline constexpr int kUpdateTimerId = 163896;
inline constexpr int kUpdateMaxTicks = 90;
// Answers of the maker's page that fill the clipboard; larger texts are cut.
inline constexpr size_t kMaxClipboardBytes = 16000000;

// Factors shared with the maker's server.
inline constexpr uint32_t kTokenFactor = 1103515245u;
inline constexpr uint32_t kTokenEchoFactor = 69069u;

// The token of a request made at `seconds` since 1970; all arithmetic wraps at 32 bits.
uint32_t UpdateTokenAt(uint64_t seconds);
// The second echo the server must return for `token`.
uint32_t TokenEcho(uint32_t token);
// The token as the page and the server write it: signed decimal ("%d").
std::u16string TokenDecimal(uint32_t token);
// Reads a decoded token echo: optional '-', then decimal digits, at most 11
// characters in all, naming a 32-bit value (-2147483648 to 4294967295);
// anything else reads as 0 (as a missing field does).
uint32_t ReadTokenEcho(std::string_view text);

// A declared length: decimal digits only, no sign, no blanks, at most
// 4,294,967,295; absent otherwise.
std::optional<uint32_t> ParseStrictLength(std::u16string_view text);

// "1.06" from "Mnemora 1.06": the text after the first space, trimmed of white space.
std::u16string VersionTextOf(std::u16string_view productAndVersion);
// Non-empty, digits and dots only, no empty component ("1.06", "2.0.1").
bool IsVersionText(std::u16string_view v);
// <0, 0, >0 comparing two version texts number by number; missing
// components count as 0 ("1.1" == "1.1.0"); leading zeros do not count.
int CompareVersions(std::u16string_view a, std::u16string_view b);

// "Ihre_SHA=" + hash occurs after the first character: this program's answer.
bool HoldsUpdateAnswer(std::u16string_view text, std::u16string_view keptHash);
// The page's cancel marker occurs anywhere.
bool HoldsCancelMarker(std::u16string_view text);
std::u16string CancelMarker();

// Which of the three site addresses: 0 German, 1 European, 2 international.
// tzKnown: the time-zone query returned standard or daylight time.
int SiteVariant(int langIndex, bool tzKnown, long biasMinutes);
// The language-independent text that holds the encrypted-connection address of a variant.
int SecureSiteTextId(int variant);

// Exactly 64 hexadecimal digits, any letter case: a SHA-256 as text.
bool IsSha256Text(std::u16string_view s);

// Lower-case hexadecimal of raw bytes.
std::string HexLower(std::string_view bytes);
std::string AsciiLower(std::string_view s);
