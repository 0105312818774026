#pragma once
// Texts of the Info box and of the mails the Program menu sends, joined from
// the language archive's texts. Portable.
#include <string>
#include <string_view>

#include "engine/text_source.h"

// The Info box: the slogan, the description, then the command-line options,
// one per line (CR LF line breaks).
std::u16string AboutText(TextSource text);

// Every "#AP#" replaced by the program name.
std::u16string MailSubject(std::u16string_view subject, std::u16string_view programName);

// "#AP#" replaced by the program name, the two-character escapes backslash-r
// and backslash-n turned into CR and LF, and "#IN#" and "#DL#" replaced by
// the program page's address.
std::u16string MailBody(std::u16string_view body, std::u16string_view programName, std::u16string_view programPage);

// Every occurrence of what replaced by with, left to right, never rescanning
// the inserted text.
std::u16string ReplaceEvery(std::u16string_view text, std::u16string_view what, std::u16string_view with);
