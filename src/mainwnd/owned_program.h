#pragma once
// Where a tool that ships with the system (Notepad, WordPad) is started from.
#include <string>
#include <string_view>

#include "settings/run_value.h"

// The first existing one of "<systemFolder>\name" and
// "<programFiles>\Windows NT\Accessories\name"; empty when neither holds it.
// Never the bare name: the system would search the current folder first, and
// a missing tool (WordPad is gone from newer systems) does nothing.
std::u16string OwnedProgramPath(std::u16string_view name, std::u16string_view systemFolder,
                                std::u16string_view programFiles, FileTest isFile);
