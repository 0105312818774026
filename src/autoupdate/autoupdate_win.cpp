/*
 * Carries one update request from the browser to the start of the new executable, using the
 * clipboard as the way back. StartAutoupdate writes a page that submits itself, opens it and arms
 * a one-second timer. PollUpdateClipboard counts down in the window title and lets
 * CheckClipboardForUpdate look for an answer, which ApplyUpdateResponse checks, writes to disk and
 * passes to LaunchUpdate. The steps share g_poll, so token, hash and clipboard sequence must be
 * set before the timer first fires.
 */
#include "autoupdate/autoupdate_win.h"

#include <cstdint>
#include <cwchar>

#include "autoupdate/builtin_update_keys.h"
#include "autoupdate/request_page.h"
#include "autoupdate/update_check.h"
#include "autoupdate/update_crypto_win.h"
#include "autoupdate/update_download_win.h"
#include "autoupdate/update_host_win.h"
#include "autoupdate/update_rules.h"
#include "eventlog/event_log_win.h"
#include "framework/launcher_win.h"
#include "framework/wstr_win.h"
#include "lang/lang_archive.h"

namespace {

constexpr UINT kQuitAfterLaunch = 45038;

// One request at a time, all on the GUI thread.
struct PollState {
    int ticks = 0;
    wchar_t savedTitle[257] = {};
    bool titleSaved = false;  // a restarted request keeps the title from before the first countdown
    // Taken from the clock when the request starts, sent in the page and handed to
    // CheckUpdateResponse with the answer.
    uint32_t token = 0;
    std::u16string keptHash;  // also the answer's marker; kept for the whole run
    DWORD clipboardSequence = 0;
};
PollState g_poll;

// When the time zone can't be read, bias stays 0 and known tells SiteVariant not to take that for
// a real zone.
std::wstring SecureSiteAddress() {
    long bias = 0;
    const bool known = UpdateHost().TimeZoneBias(bias);
    return Ws(AppInfoText(SecureSiteTextId(SiteVariant(LangIndex(), known, bias))));
}

bool WriteRequestPage(const std::wstring& path, const std::string& page) {
    DeleteFileW(path.c_str());
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(f, page.data(), static_cast<DWORD>(page.size()), &written, nullptr);
    // CloseHandle comes first in the chain so that it runs even after a failed write; a short
    // write counts as a failure too.
    return CloseHandle(f) && ok && written == page.size();
}

void RestoreTitle(HWND hwnd) {
    if (IsWindow(hwnd)) SetWindowTextW(hwnd, g_poll.savedTitle);
    g_poll.titleSaved = false;
}

void ShowCheckError(const UpdateVerdict& v) {
    // The temporary string behind c_str() lives until the whole call has ended, so the pointer
    // stays valid while the box is open.
    UpdateHost().Message(GetActiveWindow(), Ws(v.text), v.caption.empty() ? nullptr : Ws(v.caption).c_str(),
                         MB_OK | MB_TOPMOST);
}

}  // namespace

std::u16string RunningVersionText() { return VersionTextOf(AppInfoText(19)); }

void StartAutoupdate(HWND mainWindow) {
    IUpdateHost& host = UpdateHost();
    g_poll.token = UpdateTokenAt(host.NowSeconds());
    const std::wstring exe = host.ExePath();
    const auto hash = FileSha256Hex(exe);
    // A failed hash does not end the request: the page then goes out without the hash field, and
    // keptHash keeps whatever an earlier request left in it.
    if (hash)
        g_poll.keptHash = std::u16string(hash->begin(), hash->end());
    else
        host.Message(nullptr, exe, L"Error1!", MB_OK);

    RequestPageData data;
    data.siteAddress = Us(SecureSiteAddress());
    data.version = RunningVersionText();
    data.token = TokenDecimal(g_poll.token);
    data.langName = LangNativeName();
    if (hash) data.exeHash = g_poll.keptHash;
    const std::wstring temp = host.TempFolder();
    const std::wstring page = temp + Ws(kRequestPageName);
    if (temp.empty() || !WriteRequestPage(page, BuildRequestPage(data))) return;

    // Older clipboard text is never taken for an answer, and the user's clipboard stays as it was.
    g_poll.clipboardSequence = host.ClipboardSequence();

    LaunchRecord open;
    open.verb = L"open";
    open.file = page;
    open.show = SW_SHOW;
    // Must follow the reading of the clipboard sequence; otherwise an answer copied very quickly
    // would count as old and be ignored.
    Launcher().Start(open);

    g_poll.ticks = 0;
    KillTimer(mainWindow, kUpdateTimerId);
    SetTimer(mainWindow, kUpdateTimerId, 1000, PollUpdateClipboard);
}

void CALLBACK PollUpdateClipboard(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    if (id != static_cast<UINT_PTR>(kUpdateTimerId)) return;
    // The timer is stopped during each tick and set again only at the end, so a message box opened
    // by a check can't let a second tick run inside this one.
    KillTimer(hwnd, kUpdateTimerId);
    if (g_poll.ticks == 0 && !g_poll.titleSaved) {
        // If the title can't be read, an empty one is restored later rather than that of an
        // earlier request.
        g_poll.savedTitle[0] = 0;
        GetWindowTextW(hwnd, g_poll.savedTitle, 256);
        g_poll.titleSaved = true;
    }
    ++g_poll.ticks;
    // The limit is tested first, so the clipboard is not read once time is up. The tick equal to
    // kUpdateMaxTicks still reads it and shows 0; the next one ends the request.
    if (g_poll.ticks > kUpdateMaxTicks || CheckClipboardForUpdate()) {
        RestoreTitle(hwnd);
        return;
    }
    wchar_t title[32];
    wsprintfW(title, L"Autoupdate: %d", kUpdateMaxTicks - g_poll.ticks);
    SetWindowTextW(hwnd, title);
    if (IsWindow(hwnd)) SetTimer(hwnd, kUpdateTimerId, 1000, PollUpdateClipboard);
}

bool CheckClipboardForUpdate() {
    IUpdateHost& host = UpdateHost();
    // A sequence of 0 means the system keeps none; then every tick reads.
    const DWORD seq = host.ClipboardSequence();
    // The stored sequence is not moved on, so once the clipboard has changed, every later tick
    // reads its text again until an answer, a cancel marker or the time limit ends the poll.
    if (seq != 0 && seq == g_poll.clipboardSequence) return false;
    const auto text = host.ClipboardText();
    if (!text) return false;
    if (HoldsUpdateAnswer(*text, g_poll.keptHash)) {
        ApplyUpdateResponse(*text);
        // True even when the answer was refused: the poll ends, and another try needs a new
        // request.
        return true;
    }
    return HoldsCancelMarker(*text);
}

void ApplyUpdateResponse(std::u16string_view text) {
    CSystemUpdateCrypto crypto(BuiltInUpdateKeys());
    const UpdateVerdict v = CheckUpdateResponse(text, UpdateRequestState{g_poll.token, RunningVersionText()}, crypto);
    // This one result ends quietly, with neither a log entry nor a message.
    if (v.error == UpdateError::NoDigest) return;
    if (v.error != UpdateError::None) {
        LogUpdateRefused(v.text);
        ShowCheckError(v);
        return;
    }
    IUpdateHost& host = UpdateHost();
    // The new copy has to replace the executable in this folder, so elevation is asked for only
    // when the folder can't be written as things are.
    const bool elevated = !FolderIsWritable(FolderOf(host.ExePath()));
    CUpdateDownload download;
    if (!download.Write(host.TempFolder(), v.bytes)) {
        host.Message(nullptr, download.Path(), L"Create Error!", MB_OK);
        return;
    }
    // The download stays open with writing denied until the start has returned.
    if (!LaunchUpdate(download.Path(), elevated)) download.Discard();
}

bool LaunchUpdate(const std::wstring& file, bool elevated) {
    LaunchRecord r;
    r.verb = elevated ? L"runas" : L"";
    r.file = file;
    r.parameters = L"Path=\"" + UpdateHost().ExePath() + L"\" Version=\"" + Ws(RunningVersionText()) + L"\" ";
    r.show = SW_SHOWNORMAL;
    if (Launcher().Start(r)) {
        // Posted only after a successful start; when the start fails, the program keeps running.
        PostQuitMessage(kQuitAfterLaunch);
        return true;
    }
    UpdateHost().Message(GetActiveWindow(), file, L"Autoupdate-Error1!", MB_TOPMOST);
    return false;
}
