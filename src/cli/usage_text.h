#pragma once
// The usage text of "-help" and of bad arguments, and the one-line message of
// a bad argument. Texts come through `text` (the archive's lookup in the
// program, a table in the tests).
#include <functional>
#include <string>

#include "cli/oneshot_args.h"

using TextLookup = std::function<std::u16string(int id)>;

// Lines end in "\r\n".
std::u16string UsageText(const TextLookup& text);

// "Unknown memory area: foo" and the like; empty when there is no error.
std::u16string ArgumentErrorText(const OneShotArgs& args, const TextLookup& text);
