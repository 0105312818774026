/*
 * Builds and recognises the logon task without touching the system. LogonTaskName gives the key a
 * task is stored under, MakeLogonTask the contents to register, and TaskStartsExe compares a
 * stored action with an exe after UnquotedPath has cleaned both sides.
 */
#include "settings/logon_task_rules.h"

#include "app/cmdline.h"

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

std::u16string LogonTaskName(std::u16string_view product, std::u16string_view userId) {
    std::u16string name(product);
    name += u" (";
    for (char16_t c : userId) {
        const bool bad = c < 0x20 || std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos;
        name += bad ? u'_' : c;
    }
    name += u")";
    return name;
}

// Strips outer blanks, then one pair of quotes; a lone quote stays. The result views the caller's
// text, so that text must outlive it.
std::u16string_view UnquotedPath(std::u16string_view path) {
    while (!path.empty() && IsBlank(path.front())) path.remove_prefix(1);
    while (!path.empty() && IsBlank(path.back())) path.remove_suffix(1);
    if (path.size() >= 2 && path.front() == u'"' && path.back() == u'"') path = path.substr(1, path.size() - 2);
    return path;
}

LogonTaskDefinition MakeLogonTask(std::u16string_view exePath, std::u16string_view userId) {
    LogonTaskDefinition d;
    d.userId.assign(userId);
    const std::u16string_view exe = UnquotedPath(exePath);
    d.path = u"\"" + std::u16string(exe) + u"\"";
    d.arguments = kLogonTaskArguments;
    const size_t slash = exe.rfind(u'\\');
    // For "C:\a.exe" the slash is at 2 and three characters are kept, "C:\", because "C:" alone
    // means that drive's current folder.
    if (slash != std::u16string_view::npos) d.workingFolder.assign(exe.substr(0, slash == 2 ? 3 : slash));
    d.logonTrigger = d.highestRunLevel = d.interactiveToken = d.runsOnBatteries = d.noTimeLimit = true;
    return d;
}

bool TaskStartsExe(std::u16string_view actionPath, std::u16string_view exePath) {
    const std::u16string_view a = UnquotedPath(actionPath), e = UnquotedPath(exePath);
    return !e.empty() && EqualsIgnoreAsciiCase(a, e);
}
