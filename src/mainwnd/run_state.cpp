/*
 * Reduces the worker's three flags to one state, then maps that state to the look of the window's
 * controls; a paused run is the one look with the start button disabled.
 */
#include "mainwnd/run_state.h"

RunState RunStateOf(bool running, bool paused, bool cancelRequested) {
    if (!running) return RunState::Idle;
    if (paused) return RunState::Paused;
    return cancelRequested ? RunState::CancelRequested : RunState::Running;
}

RunStateLook LookOf(RunState state) {
    switch (state) {
    case RunState::Idle: return RunStateLook{};
    case RunState::Running:
        return RunStateLook{true, kTextCancelOptimization, true, kTextPause, false, false};
    case RunState::Paused:
        return RunStateLook{false, kTextCancelOptimization, true, kTextResume, false, false};
    case RunState::CancelRequested:
        return RunStateLook{true, kTextCancelOptimization, true, kTextPause, false, false};
    }
    // Only a value outside the four enumerators gets here; it looks idle.
    return RunStateLook{};
}
