/*
 * Keeps a copy of each launch request in call order and turns a request into one line of text that
 * a test can compare or print. The recorder registers its own address, so it must stay in place
 * while launches can happen.
 */
#pragma once
// Records what the program would start instead of starting it: installed as
// the launcher for its lifetime, answers every start with `succeed`.
#include <string>
#include <vector>

#include "framework/launcher_win.h"

namespace launch_test {

class RecordingLauncher final : public ILauncher {
public:
    RecordingLauncher() { SetLauncher(this); }
    // Clears the launcher and does not bring back an earlier one, so the lifetimes of two
    // recorders must not overlap.
    ~RecordingLauncher() override { SetLauncher(nullptr); }
    RecordingLauncher(const RecordingLauncher&) = delete;
    RecordingLauncher& operator=(const RecordingLauncher&) = delete;

    bool Start(const LaunchRecord& record) override {
        seen.push_back(record);
        return succeed;
    }

    std::vector<LaunchRecord> seen;
    bool succeed = false;
};

inline std::string Narrow(const std::wstring& w) {
    std::string out;
    // One '?' per wide unit outside ASCII, so a surrogate pair gives two.
    for (wchar_t c : w) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

inline std::string Describe(const LaunchRecord& r) {
    return std::string(r.api == LaunchRecord::Api::Shell ? "Shell" : "Process") + " verb=\"" + Narrow(r.verb) +
           "\" file=\"" + Narrow(r.file) + "\" parameters=\"" + Narrow(r.parameters) + "\" folder=\"" +
           Narrow(r.folder) + "\" show=" + std::to_string(r.show) + (r.owner ? " owned" : " unowned") +
           (r.noFsRedirection ? " redirection-off" : " redirection-unchanged");
}

}  // namespace launch_test
