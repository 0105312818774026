#pragma once
// Where a one-shot mode's text goes: the standard handle when it is a file or
// a pipe (a script's redirection), else the console of the process that
// started us, else nowhere. A GUI program has no console of its own, and it
// never makes one: a window popping up would defeat a quiet script.
#include <windows.h>

#include <string>
#include <string_view>

class CConsoleOut {
public:
    enum class Stream { Output, Error };
    enum class Target { Redirected, ParentConsole, None };

    explicit CConsoleOut(Stream stream);
    ~CConsoleOut();
    CConsoleOut(const CConsoleOut&) = delete;
    CConsoleOut& operator=(const CConsoleOut&) = delete;

    Target Where() const { return target_; }
    // Text as UTF-8 into a file or pipe, as UTF-16 into a console. False when
    // it could not be written (there is nowhere to write counts as written).
    bool Write(std::u16string_view text);
    // Bytes as they are (a JSON document, already UTF-8); a console gets them decoded.
    bool WriteUtf8(std::string_view bytes);

private:
    Target target_ = Target::None;
    HANDLE handle_ = nullptr;
    bool ownsHandle_ = false;
};
