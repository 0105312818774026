#pragma once
// What the update steps take from the system besides starting programs (the
// launcher): clock, time zone, folders, clipboard and message boxes. Tests
// replace it to drive an update without a browser or a user.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

class IUpdateHost {
public:
    virtual ~IUpdateHost() = default;
    virtual uint64_t NowSeconds() = 0;
    // True with the bias when the system reports standard or daylight time.
    virtual bool TimeZoneBias(long& biasMinutes) = 0;
    // The temporary folder, ending with a backslash (empty when unknown).
    virtual std::wstring TempFolder() = 0;
    // The running executable's full path.
    virtual std::wstring ExePath() = 0;
    // Changes whenever the clipboard's content changes.
    virtual DWORD ClipboardSequence() = 0;
    // The clipboard's text (at most kMaxClipboardBytes); absent when it cannot be opened or holds none.
    virtual std::optional<std::u16string> ClipboardText() = 0;
    virtual int Message(HWND owner, const std::wstring& text, const wchar_t* caption, UINT flags) = 0;
    // Whether this process runs elevated above the user's shell (then the
    // user's normal processes may write where it must not read or run from).
    virtual bool RunsElevated() = 0;
};

IUpdateHost& UpdateHost();
// nullptr restores the system one.
void SetUpdateHost(IUpdateHost* host);

// The folder of a full path, without the trailing backslash.
std::wstring FolderOf(const std::wstring& path);
