#include "settings/ini_rules.h"

#include <climits>

#include "app/cmdline.h"

std::u16string NormalizeFolder(std::u16string_view folder) {
    std::u16string out;
    out.reserve(folder.size() + 1);
    for (char16_t c : folder) {
        if (c == u'\\' && !out.empty() && out.back() == u'\\') continue;
        out.push_back(c);
    }
    if (out.empty() || out.back() != u'\\') out.push_back(u'\\');
    return LowerAscii(out);
}

std::u16string_view FolderOfPath(std::u16string_view path) {
    size_t slash = path.find_last_of(u'\\');
    return slash == std::u16string_view::npos ? std::u16string_view() : path.substr(0, slash + 1);
}

std::u16string_view FileNameOfPath(std::u16string_view path) {
    size_t slash = path.find_last_of(u'\\');
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

std::u16string JoinPath(std::u16string_view folder, std::u16string_view name) {
    std::u16string out(folder);
    if (out.empty() || out.back() != u'\\') out.push_back(u'\\');
    while (!name.empty() && name.front() == u'\\') name.remove_prefix(1);
    out.append(name);
    return out;
}

bool IsPortableExeName(std::u16string_view exeFileName) {
    const std::u16string name = LowerAscii(exeFileName);
    for (std::u16string_view mark : {u"_p", u"_portable", u"_port"}) {
        size_t at = name.find(mark);
        if (at != std::u16string::npos && at > 0) return true;
    }
    return false;
}

bool IsInsideFolder(std::u16string_view folder, std::u16string_view parent) {
    return !parent.empty() && folder.substr(0, parent.size()) == parent;
}

bool IsUsableIniArgument(std::u16string_view iniArg) { return iniArg.size() > 3; }

IniLocation ChooseIniLocation(bool exeInTemp, bool besideIsFile, const std::function<bool()>& probe,
                              std::u16string_view iniArg) {
    if (!exeInTemp && besideIsFile && probe()) return IniLocation::BesideExe;
    return IsUsableIniArgument(iniArg) ? IniLocation::CommandLine : IniLocation::AppData;
}

int ParseLeadingInt(std::u16string_view text) {
    size_t i = 0;
    auto blank = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    while (i < text.size() && blank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    // Accumulate as a negative number so INT_MIN itself is reachable.
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 - (text[i] - u'0');
        if (value < static_cast<long long>(INT_MIN)) {
            value = static_cast<long long>(INT_MIN) - 1;  // saturated; keep scanning harmlessly
        }
    }
    if (negative) return value < INT_MIN ? INT_MIN : static_cast<int>(value);
    return -value > INT_MAX ? INT_MAX : static_cast<int>(-value);
}

IniEncodingAction DecideIniEncoding(bool exists, bool opened, std::string_view headBytes) {
    if (!exists) return IniEncodingAction::CreateMarked;
    if (!opened) return IniEncodingAction::LeaveAlone;
    if (headBytes.size() >= 2 && static_cast<unsigned char>(headBytes[0]) == 0xFF &&
        static_cast<unsigned char>(headBytes[1]) == 0xFE)
        return IniEncodingAction::Keep;
    return IniEncodingAction::ConvertAnsi;
}

std::string Utf16LeFileBytes(std::u16string_view text) {
    std::string out;
    out.reserve(2 + text.size() * 2);
    out.push_back(static_cast<char>(0xFF));
    out.push_back(static_cast<char>(0xFE));
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}
