/*
 * Fills a Simple MAPI message with one optional attachment and hands it to the mail program.
 * SendMail resolves the texts, picks an entry point from Entries and goes through SendWide, or
 * through SendAnsi when there is no wide export. Both build their records on the stack over local
 * strings, which have to live until the call returns. The ANSI route converts each string with
 * ToAnsi, whose result decides whether the attachment's short path is tried.
 */
#include "mainwnd/mail_win.h"

#include <vector>

#include "app/app_state.h"
#include "framework/system_library_win.h"
#include "framework/wstr_win.h"
#include "lang/lang_archive.h"
#include "mainwnd/info_texts.h"
#include "mainwnd/web_pages.h"
#include "settings/ini_rules.h"

namespace {

constexpr FLAGS kSendFlags = MAPI_LOGON_UI | MAPI_DIALOG;

// Not owned: the table passed to SetMapiEntryPoints has to outlive its use here.
const MapiEntryPoints* g_testEntries = nullptr;

// MAPI32 from the system folder, resolved once and kept for the run.
const MapiEntryPoints& SystemEntries() {
    // A failed load or lookup is kept as well, leaving null members that SendMail tests before
    // calling.
    static const MapiEntryPoints entries = [] {
        MapiEntryPoints e;
        if (HMODULE mapi = LoadSystemLibrary(L"MAPI32.DLL")) {
            e.wide = reinterpret_cast<MapiSendMailWFn>(reinterpret_cast<void*>(GetProcAddress(mapi, "MAPISendMailW")));
            e.ansi = reinterpret_cast<MapiSendMailAFn>(reinterpret_cast<void*>(GetProcAddress(mapi, "MAPISendMail")));
        }
        return e;
    }();
    return entries;
}

const MapiEntryPoints& Entries() { return g_testEntries ? *g_testEntries : SystemEntries(); }

bool Succeeded(ULONG result) { return result == SUCCESS_SUCCESS || result == MAPI_USER_ABORT; }

std::wstring ShortPath(const std::wstring& path) {
    const DWORD need = GetShortPathNameW(path.c_str(), nullptr, 0);
    if (need == 0) return {};
    std::wstring out(need, L'\0');
    const DWORD n = GetShortPathNameW(path.c_str(), out.data(), need);
    // On success n leaves out the terminator that need includes: a 12-character short path gives
    // need 13 and n 12. A larger n means the path changed between the two calls.
    if (n == 0 || n >= need) return {};
    out.resize(n);
    return out;
}

std::wstring FileNamePart(const std::wstring& path) { return Ws(FileNameOfPath(Us(path))); }

// The texts come by value because the MAPI records take pointers to writable characters.
ULONG SendWide(MapiSendMailWFn send, HWND window, std::wstring subject, std::wstring body, std::wstring path) {
    std::wstring name = FileNamePart(path);
    MapiFileDescW file{};
    // Position -1 tells MAPI that the attachment has no place of its own within the note text.
    file.nPosition = static_cast<ULONG>(-1);
    file.lpszPathName = path.data();
    file.lpszFileName = name.data();
    MapiMessageW message{};
    message.lpszSubject = subject.data();
    message.lpszNoteText = body.data();
    if (!path.empty()) {
        message.nFileCount = 1;
        message.lpFiles = &file;
    }
    return send(0, reinterpret_cast<ULONG_PTR>(window), &message, kSendFlags, 0);
}

ULONG SendAnsi(MapiSendMailAFn send, HWND window, const std::wstring& subject, const std::wstring& body,
               const std::wstring& path) {
    std::string aSubject, aBody, aPath, aName;
    // The results are ignored for subject and body: a character the code page lacks goes out as
    // its default character.
    ToAnsi(subject, &aSubject);
    ToAnsi(body, &aBody);
    // A path the code page cannot spell would name no file: its short form
    // is plain ASCII on every volume that keeps short names.
    std::wstring usable = path;
    if (!ToAnsi(usable, &aPath)) {
        const std::wstring shortPath = ShortPath(path);
        if (!shortPath.empty()) usable = shortPath;
        ToAnsi(usable, &aPath);
    }
    ToAnsi(FileNamePart(usable), &aName);
    MapiFileDesc file{};
    file.nPosition = static_cast<ULONG>(-1);
    file.lpszPathName = aPath.data();
    file.lpszFileName = aName.data();
    MapiMessage message{};
    message.lpszSubject = aSubject.data();
    message.lpszNoteText = aBody.data();
    if (!path.empty()) {
        message.nFileCount = 1;
        message.lpFiles = &file;
    }
    return send(0, reinterpret_cast<ULONG_PTR>(window), &message, kSendFlags, 0);
}

}  // namespace

void SetMapiEntryPoints(const MapiEntryPoints* entries) { g_testEntries = entries; }

bool ToAnsi(const std::wstring& text, std::string* ansi) {
    ansi->clear();
    if (text.empty()) return true;
    // A UTF-8 code page spells everything and takes neither the flag nor the question.
    const bool utf8 = GetACP() == CP_UTF8;
    // Without this flag a look-alike letter could replace a missing one without usedDefault being
    // set, and a wrong path would pass as converted.
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* askDefault = utf8 ? nullptr : &usedDefault;
    const int size = static_cast<int>(text.size());
    // The explicit size keeps the terminator out of the count, so need is the exact length of the
    // result.
    const int need = WideCharToMultiByte(CP_ACP, flags, text.data(), size, nullptr, 0, nullptr, askDefault);
    if (need <= 0) return false;
    ansi->resize(static_cast<size_t>(need));
    const int n = WideCharToMultiByte(CP_ACP, flags, text.data(), size, ansi->data(), need, nullptr, askDefault);
    ansi->resize(n > 0 ? static_cast<size_t>(n) : 0);
    // A substituted text is still left in ansi on false; SendAnsi relies on that for subject and
    // body.
    return n == need && !usedDefault;
}

bool SendMail(HWND window, const std::wstring& attachment, std::u16string_view subject, std::u16string_view body) {
    if (!IsWindow(window)) return false;
    const MapiEntryPoints& entries = Entries();
    if (!entries.wide && !entries.ansi) return false;
    const std::u16string& name = App().ProductName;
    const std::wstring mailSubject = Ws(MailSubject(subject, name));
    const std::wstring mailBody = Ws(MailBody(body, name, ProgramPageAddress(LangIndex(), AppInfoText)));
    const ULONG result = entries.wide ? SendWide(entries.wide, window, mailSubject, mailBody, attachment)
                                      : SendAnsi(entries.ansi, window, mailSubject, mailBody, attachment);
    return Succeeded(result);
}
