// Arbitrary folders, names, "-ini" values and file contents through the INI
// location and encoding rules.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "settings/ini_rules.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// Takes the text before the next bar and moves the caller's view past it. With no bar, substr(0,
// npos) takes everything left and the view becomes empty, so later calls return empty fields. That
// case needs its own branch because npos + 1 wraps to 0 and would hand out the same text again.
// "a|b" gives "a", "b", then "".
std::u16string_view Field(std::u16string_view& rest) {
    const size_t bar = rest.find(u'|');
    std::u16string_view field = rest.substr(0, bar);
    rest = bar == std::u16string_view::npos ? std::u16string_view() : rest.substr(bar + 1);
    return field;
}

}  // namespace

// Input: one byte of flags (exe in the temporary folder, file beside the exe,
// probe result), then bytes read twice: whole, as an INI file's content, and
// as UTF-16LE text "exe path|temporary folder|-ini value".
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Without the empty check, size - 1 below would wrap to a huge length.
    if (size == 0 || size > (1 << 16)) return 0;
    const uint8_t flags = data[0];
    const std::string_view content(reinterpret_cast<const char*>(data + 1), size - 1);

    const IniEncodingAction action = DecideIniEncoding(true, true, content);
    // The casts matter where char is signed: 0xFF would then read as -1 and never match.
    const bool marked = content.size() >= 2 && static_cast<unsigned char>(content[0]) == 0xFF &&
                        static_cast<unsigned char>(content[1]) == 0xFE;
    Check(marked == (action == IniEncodingAction::Keep));
    Check((action == IniEncodingAction::LeaveAlone) == !HoldsIniText(content));
    if (action == IniEncodingAction::AddMark) Check(LooksLikeUnmarkedUtf16(content));
    const std::u16string text = Utf8ToUtf16(content);
    Check(text.size() <= content.size());
    // Valid input may hold U+FFFD itself, stored as EF BF BD; otherwise a replacement character
    // means the conversion lost something.
    if (IsValidUtf8(content)) Check(text.find(u'\uFFFD') == std::u16string::npos || content.find("\xEF\xBF\xBD") != std::string_view::npos);
    Check(Utf16LeFileBytes(text).size() == 2 + 2 * text.size());
    Check(DecideIniEncoding(false, false, content) == IniEncodingAction::CreateMarked);
    Check(DecideIniEncoding(true, false, content) == IniEncodingAction::LeaveAlone);

    // An odd last byte is dropped. Copying avoids reading char16_t units from an address that may
    // be unaligned.
    std::u16string units(content.size() / 2, u'\0');
    if (!units.empty()) std::memcpy(units.data(), content.data(), units.size() * 2);
    std::u16string_view rest = units;
    const std::u16string_view exePath = Field(rest);
    const std::u16string_view temp = Field(rest);
    const std::u16string_view iniArg = Field(rest);

    const std::u16string exeFolder = NormalizeFolder(FolderOfPath(exePath));
    Check(!exeFolder.empty() && exeFolder.back() == u'\\');
    Check(NormalizeFolder(exeFolder) == exeFolder);
    // The search starts at index 1 so that the leading pair of backslashes of a network share is
    // allowed.
    Check(exeFolder.find(u"\\\\", 1) == std::u16string::npos);
    Check(std::u16string(FolderOfPath(exePath)) + std::u16string(FileNameOfPath(exePath)) == exePath);
    const std::u16string joined = JoinPath(exeFolder, u"Mnemora.ini");
    Check(FileNameOfPath(joined) == u"Mnemora.ini");
    const bool inTemp = IsInsideFolder(exeFolder, NormalizeFolder(temp));
    (void)IsPortableExeName(FileNameOfPath(exePath));
    (void)ParseLeadingInt(iniArg);

    bool probed = false;
    const IniLocation where = ChooseIniLocation((flags & 1) || inTemp, flags & 2, [&] {
        probed = true;
        return (flags & 4) != 0;
    }, iniArg);
    // Flags of 3 set both low bits, so the temporary folder wins and the probe must not run.
    if (probed) Check(!((flags & 1) || inTemp) && (flags & 2));
    if (where == IniLocation::CommandLine) Check(IsUsableIniArgument(iniArg));
    if (where == IniLocation::BesideExe) Check(probed && (flags & 4));
    return 0;
}
