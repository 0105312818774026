#pragma once
// Every program, page, folder or script the program starts goes through one
// launcher, so tests can record what would have started instead of starting it.
#include <windows.h>

#include <string>

struct LaunchRecord {
    enum class Api {
        Shell,    // ShellExecuteExW: verb, file, parameters, folder, show, owner
        Process,  // CreateProcessW: "file" parameters, folder, show
    };
    Api api = Api::Shell;
    std::wstring verb;        // Shell only: "open", "runas", "explore"...; empty = the file's default
    std::wstring file;        // program, document, page or folder
    std::wstring parameters;  // already quoted where a path can hold spaces
    std::wstring folder;      // working folder (a folder, never a file); empty = the caller's
    int show = SW_SHOWNORMAL;
    HWND owner = nullptr;
    bool noFsRedirection = false;  // start with 32-bit file-system redirection switched off

    bool operator==(const LaunchRecord&) const = default;
};

class ILauncher {
public:
    virtual ~ILauncher() = default;
    // True when the program started (an elevation the user refused is false).
    virtual bool Start(const LaunchRecord& record) = 0;
};

// The launcher in use: the system one unless a test replaced it.
ILauncher& Launcher();
// Replaces the launcher; nullptr restores the system one.
void SetLauncher(ILauncher* launcher);

// Switches 32-bit file-system redirection off for its lifetime when asked to
// and where it exists (a 32-bit process on 64-bit Windows); always restores it.
class CFsRedirectionOff {
public:
    explicit CFsRedirectionOff(bool off = true);
    ~CFsRedirectionOff();
    CFsRedirectionOff(const CFsRedirectionOff&) = delete;
    CFsRedirectionOff& operator=(const CFsRedirectionOff&) = delete;
    bool Active() const { return active_; }

private:
    void* old_ = nullptr;
    bool active_ = false;
};
