#pragma once
// The multi-language text archive: marker framing, section scan, per-language
// tables and text lookup. Portable core; the loader that reads the running
// exe lives in lang_load_win.cpp.
#include <cstddef>
#include <cstdint>
#include <string>

class CLangArchive;

// Process-wide archive.
CLangArchive& Lang();

// Text N in the current language (English fallback; empty when absent).
const char16_t* LangText(int n);
// Text N of the language-independent section (0 <= N < 128), empty when absent.
const char16_t* AppInfoText(int n);
// The current language's own name ("English" when unknown).
const char16_t* LangNativeName();
