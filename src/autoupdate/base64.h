#pragma once
// Base64 with the standard alphabet and "=" padding.
#include <optional>
#include <string>
#include <string_view>

std::string Base64Encode(std::string_view bytes);

// The decoded bytes; absent for a character outside the alphabet, a lone
// trailing character, or anything after the padding. Missing padding is
// accepted (the length check of the update response catches a cut text).
std::optional<std::string> Base64Decode(std::string_view text);
