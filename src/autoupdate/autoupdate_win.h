#pragma once
// The update command: a request page through the default browser, a
// one-second clipboard poll for the answer, its checks, and the start of the
// checked new executable, which then hands over (handover_win.h).
#include <windows.h>

#include <string>
#include <string_view>

// Command 44992 on the main window.
void StartAutoupdate(HWND mainWindow);
// Timer procedure of timer 163896.
void CALLBACK PollUpdateClipboard(HWND hwnd, UINT msg, UINT_PTR id, DWORD time);
// True when the clipboard held this program's answer (which is then applied)
// or the cancel marker. Only content newer than the request is looked at.
bool CheckClipboardForUpdate();
// Checks the answer and, when every check passes, writes and starts the new executable.
void ApplyUpdateResponse(std::u16string_view text);
// Starts the checked file with the hand-over arguments ("runas" when
// elevated) and quits; false, with a message, when it did not start. The
// checked digest goes along, so the hand-over copies only these bytes.
bool LaunchUpdate(const std::wstring& file, bool elevated, const std::string& digestHex);

// The hand-over argument that carries the checked digest.
inline constexpr char16_t kHandoverDigestKey[] = u"Sha256";

// The running program's version ("1.06").
std::u16string RunningVersionText();
// The architecture this program is built for: "x64" or "x86".
std::string RunningArch();
