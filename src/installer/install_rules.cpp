/*
 * Turns plain strings and flags into the installer's paths, titles and commands, keeping no state
 * between calls and touching neither disk, registry nor window. The one outside question is the
 * file test a caller may hand to FolderOfCommand. CollapseFolderSeparators has to come before
 * IsAcceptableInstallFolder, which recognises backslashes only, and an accepted folder is what
 * MakeInstallLayout builds its paths on. EncodeUninstallPath and DecodeUninstallPath form a pair,
 * so a change to one needs the matching change in the other.
 */
#include "installer/install_rules.h"

#include "settings/ini_rules.h"
#include "settings/run_value.h"

namespace {

bool IsAsciiAlpha(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

std::u16string ReplaceAll(std::u16string text, std::u16string_view what, std::u16string_view with) {
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty, since an empty one matches
    // at every position.
    for (size_t pos = text.find(what); pos != std::u16string::npos; pos = text.find(what, pos + with.size()))
        text.replace(pos, what.size(), with);
    return text;
}

std::u16string Join(std::u16string_view folder, std::u16string_view name) { return JoinPath(folder, name); }

std::u16string LinkIn(std::u16string_view folder, std::u16string_view name) {
    return Join(folder, std::u16string(name) + u".lnk");
}

}  // namespace

// "C:/Apps//x/" becomes "C:\Apps\x", and "//srv//share" becomes "\\srv\share".
std::u16string CollapseFolderSeparators(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    auto isSep = [](char16_t c) { return c == u'\\' || c == u'/'; };
    // A UNC path keeps its two leading backslashes.
    if (text.size() >= 2 && isSep(text[0]) && isSep(text[1])) {
        out += u"\\\\";
        while (i < text.size() && isSep(text[i])) ++i;
    }
    for (; i < text.size(); ++i) {
        if (!isSep(text[i])) out += text[i];
        else if (out.empty() || out.back() != u'\\') out += u'\\';
    }
    // The size test keeps a bare "\\" whole. A drive root does lose its backslash: "C:\" comes out
    // as "C:", which IsAcceptableInstallFolder refuses.
    if (out.size() > 2 && out.back() == u'\\') out.pop_back();
    return out;
}

bool IsAcceptableInstallFolder(std::u16string_view f) {
    for (char16_t c : f) {
        if (c < 0x20) return false;
        switch (c) {
        case u'"': case u'*': case u'?': case u'<': case u'>': case u'|': return false;
        default: break;
        }
    }
    // Four characters are the least that name a folder below the root. The colon search starts
    // behind the drive's own colon, so "C:\a:b", the form of an NTFS stream name, is refused.
    if (f.size() >= 4 && IsAsciiAlpha(f[0]) && f[1] == u':' && f[2] == u'\\' && f[3] != u'\\')
        return f.find(u':', 2) == std::u16string_view::npos;
    if (f.size() >= 5 && f[0] == u'\\' && f[1] == u'\\') {
        const std::u16string_view rest = f.substr(2);
        const size_t slash = rest.find(u'\\');
        // For "\\srv\share" the rest is "srv\share" and the slash is at 3. "\\srv" has no slash
        // and "\\srv\" has nothing after it, so both lack a share and are refused.
        if (slash == 0 || slash == std::u16string_view::npos || slash + 1 >= rest.size()) return false;
        const std::u16string_view server = rest.substr(0, slash);
        if (server == u"?" || server == u".") return false;
        return rest.find(u':') == std::u16string_view::npos;
    }
    return false;
}

std::u16string UninstallCommandLine(std::u16string_view exePath) {
    std::u16string s;
    s += u'"';
    s += exePath;
    s += u"\" ";
    s += kUninstallSwitch;
    return s;
}

std::u16string LeafName(std::u16string_view path) {
    const size_t slash = path.find_last_of(u'\\');
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

std::u16string FolderOfCommand(std::u16string_view command, FileTest isFile) {
    const std::u16string program = CollapseFolderSeparators(CommandProgramPath(command, isFile));
    // A bare program name such as "setup.exe" tells nothing about its folder, so the answer is
    // empty, as it is when the command names no program.
    if (program.find(u'\\') == std::u16string::npos) return {};
    std::u16string folder = ParentFolder(program);
    while (folder.size() > 1 && folder.back() == u'\\') folder.pop_back();
    return folder;
}

// Later choices override earlier ones: application data, then program files for an administrator,
// then the first usable drive for a portable installation, and finally an earlier installation.
// With an administrator and one fixed drive C:, the drive entries are 2 and 3, and an earlier
// installation becomes 4.
FolderProposals ProposeFolders(const FolderProposalInputs& in) {
    FolderProposals out;
    out.entries.push_back(Join(in.appDataFolder, in.product));
    if (in.admin) {
        out.entries.push_back(Join(in.programFiles, in.product));
        out.selected = 1;
    } else {
        out.selected = 0;
    }
    bool portablePicked = false;
    for (const DriveInfo& d : in.drives) {
        const char16_t letter = d.root.empty() ? u'\0' : d.root[0];
        // Removable A: and B: are the traditional floppy letters. A fixed or network drive with
        // such a letter is still offered.
        if (d.kind == DriveKind::Removable && (letter == u'A' || letter == u'a' || letter == u'B' || letter == u'b'))
            continue;
        if (d.kind != DriveKind::Removable && d.kind != DriveKind::Fixed && d.kind != DriveKind::Remote &&
            d.kind != DriveKind::RamDisk)
            continue;
        out.entries.push_back(d.root + in.product);
        if (in.portable && !portablePicked) {
            // The index is taken before the second entry of this drive is added, so it points at
            // the folder directly below the root.
            out.selected = static_cast<int>(out.entries.size()) - 1;
            portablePicked = true;
        }
        out.entries.push_back(d.root + u"Tallowmere\\" + in.product);
    }
    if (!in.installedFolder.empty()) {
        out.entries.push_back(in.installedFolder);
        out.selected = static_cast<int>(out.entries.size()) - 1;
    }
    return out;
}

std::u16string InstallerTitle(std::u16string_view prefix, bool admin, std::u16string_view productLine) {
    std::u16string t(prefix);
    if (admin) t += u"(Admin)";
    t += u" - ";
    t += productLine;
    return t;
}

std::u16string LanguageListEntry(std::u16string_view header, std::u16string_view separator) {
    // The empty result is the signal by which FillLanguageBox skips a language.
    if (header.size() <= 1) return {};
    return ReplaceAll(std::u16string(header), u"\t", separator);
}

std::u16string OverwriteQuestion(std::u16string_view question, std::u16string_view file,
                                 std::u16string_view notice) {
    std::u16string text(question);
    const size_t field = text.find(u"%s");
    if (field != std::u16string::npos) text.replace(field, 2, file);
    // Only the template's own escapes: the file name is already in and may hold "\n".
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Positions refer to the text after the replacement. With "Replace %s" and "C:\new\x.ini"
        // the field is 8 and the name has 12 characters, so 8 to 19 are copied unchanged and
        // "\new" keeps its backslash.
        const bool inFile = field != std::u16string::npos && i >= field && i < field + file.size();
        if (!inFile && text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u'n') {
            out += u'\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    out += u"\n\n";
    out += notice;
    return out;
}

// The percent sign is escaped as well, so that a folder whose name really contains "%20" survives:
// "a%20b c" travels as "a%2520b%20c".
std::u16string EncodeUninstallPath(std::u16string_view folder) {
    std::u16string out;
    for (char16_t c : folder) {
        if (c == u'%') out += u"%25";
        else if (c == u' ') out += u"%20";
        else out += c;
    }
    return out;
}

std::u16string DecodeUninstallPath(std::u16string_view text) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Each sequence is consumed whole, so a decoded "%" never starts another one: "%2520"
        // gives "%20", not a space. A percent sign that starts neither sequence is copied as it
        // is.
        if (text.substr(i, 3) == u"%20") {
            out += u' ';
            i += 2;
        } else if (text.substr(i, 3) == u"%25") {
            out += u'%';
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

InstallLayout MakeInstallLayout(std::u16string_view product, const InstallChoices& c, const ShellFolders& shell) {
    InstallLayout l;
    const std::u16string p(product);
    l.exe = Join(c.folder, p + u".exe");
    l.record = Join(c.folder, p + u"_Uninstall.ini");
    // A portable installation keeps its settings beside the program, the other kind in a product
    // folder below the application data.
    l.settingsFolder = c.portable ? c.folder : Join(c.appDataFolder, p);
    l.settingsFile = Join(l.settingsFolder, p + u".ini");
    if (c.desktopShortcut) l.desktopLink = LinkIn(shell.desktop, p);
    l.uninstallLink = LinkIn(c.folder, p + u"_Uninstall");
    // Links that are not wanted stay empty strings, and that is how a reader of the layout tells
    // them from links to create.
    if (!c.portable) {
        l.programsFolder = Join(shell.programs, p);
        l.programsLink = LinkIn(l.programsFolder, p);
    }
    if (c.startMenuShortcut) l.startMenuLink = LinkIn(shell.startMenu, p);
    return l;
}
