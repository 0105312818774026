#include "installer/self_delete_script.h"

#include <string>

namespace {

bool IsAsciiAlpha(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Inside double quotes cmd still expands "%"; "%%" in a script is one "%".
std::u16string Quoted(std::u16string_view path) {
    std::u16string out;
    out.reserve(path.size() + 8);
    out += u'"';
    for (char16_t c : path) {
        if (c == u'%') out += u'%';
        out += c;
    }
    out += u'"';
    return out;
}

std::u16string Decimal(int v) {
    std::u16string digits;
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + v % 10));
        v /= 10;
    } while (v > 0);
    return digits;
}

std::u16string ParentOf(std::u16string_view path) {
    const size_t slash = path.find_last_of(u'\\');
    if (slash == std::u16string_view::npos) return {};
    std::u16string parent(path.substr(0, slash));
    if (parent.size() == 2 && parent[1] == u':') parent += u'\\';
    return parent;
}

}  // namespace

bool IsScriptSafePath(std::u16string_view path) {
    // What follows the root: "X:\" or "\\server\share\".
    std::u16string_view rest;
    if (path.size() >= 3 && IsAsciiAlpha(path[0]) && path[1] == u':' && path[2] == u'\\') {
        rest = path.substr(3);
    } else if (path.size() >= 5 && path[0] == u'\\' && path[1] == u'\\') {
        rest = path.substr(2);
        for (int part = 0; part < 2; ++part) {
            const size_t slash = rest.find(u'\\');
            if (slash == 0 || slash == std::u16string_view::npos) return false;
            const std::u16string_view name = rest.substr(0, slash);
            if (name.back() == u'.' || name.back() == u' ') return false;
            rest.remove_prefix(slash + 1);
        }
    } else {
        return false;
    }
    for (char16_t c : path) {
        if (c < 0x20 || c == 0x7f) return false;
        switch (c) {
        case u'"': case u'*': case u'?': case u'<': case u'>': case u'|': case u'/': return false;
        default: break;
        }
    }
    // Only a file or folder below the root, never the root itself: every part
    // named, none that the system reads as "here" or "up" once its trailing
    // dots and spaces are stripped.
    if (rest.empty()) return false;
    while (true) {
        const size_t slash = rest.find(u'\\');
        const std::u16string_view name = rest.substr(0, slash);
        if (name.empty() || name.back() == u'.' || name.back() == u' ') return false;
        if (slash == std::u16string_view::npos) return true;
        rest.remove_prefix(slash + 1);
    }
}

std::u16string BuildSelfDeleteScript(const SelfDeleteScriptPlan& plan) {
    if (!IsScriptSafePath(plan.waitFor) || !IsScriptSafePath(plan.script)) return {};
    for (const auto& p : plan.thenDelete)
        if (!IsScriptSafePath(p)) return {};
    if (!plan.removeFolder.empty() && !IsScriptSafePath(plan.removeFolder)) return {};
    if (!plan.systemFolder.empty() && !IsScriptSafePath(plan.systemFolder)) return {};
    const int attempts = plan.attempts < 1 ? 1 : plan.attempts;

    const std::u16string target = Quoted(plan.waitFor);
    std::u16string s;
    auto line = [&s](std::u16string_view text) {
        s += text;
        s += u"\r\n";
    };
    // Before anything else: with delayed expansion on (a registry default), a
    // "!" in a path would be read as a variable.
    line(u"@setlocal DisableDelayedExpansion");
    line(u"@echo off");
    line(u"set /a n=0");
    line(u":Repeat");
    line(u"DEL /F /Q " + target + u" >NUL 2>&1");
    line(u"if not exist " + target + u" goto Done");
    line(u"set /a n+=1");
    line(u"if %n% GEQ " + Decimal(attempts) + u" goto Done");
    // Two echoes are sent a second apart, answered or not.
    const std::u16string ping = plan.systemFolder.empty() ? std::u16string(u"\"%SystemRoot%\\System32\\ping.exe\"")
                                                          : Quoted(plan.systemFolder + u"\\ping.exe");
    line(ping + u" -n 2 127.0.0.1 >NUL 2>&1");
    line(u"goto Repeat");
    line(u":Done");
    for (const auto& p : plan.thenDelete) line(u"DEL /F /Q " + Quoted(p) + u" >NUL 2>&1");
    // One line: cmd has read it whole before the script file disappears.
    std::u16string last;
    if (!plan.removeFolder.empty()) {
        const std::u16string parent = ParentOf(plan.removeFolder);
        if (!parent.empty()) last += u"cd /d " + Quoted(parent) + u" & ";
    }
    last += u"DEL /F /Q " + Quoted(plan.script) + u" >NUL 2>&1";
    if (!plan.removeFolder.empty()) last += u" & RD " + Quoted(plan.removeFolder) + u" >NUL 2>&1";
    line(last);
    return s;
}

std::u16string SelfDeleteScriptName(std::u16string_view base) {
    std::u16string name;
    name.reserve(base.size() + 17);
    for (char16_t c : base)
        name += (IsAsciiAlpha(c) || IsAsciiDigit(c) || c == u'.' || c == u'-' || c == u'_') ? c : u'_';
    name += u"_selfdestruct.bat";
    return name;
}
