#pragma once
// Where the run log's text goes: the log pane of the main window, or a
// recorder in tests. Callers serialise appends (see run_log_win.h).
#include <string_view>

class ILogSink {
public:
    virtual ~ILogSink() = default;
    virtual void Append(std::u16string_view text) = 0;
};
