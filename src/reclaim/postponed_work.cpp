/*
 * Holds one owed piece of work until the user is free: Request marks it due, then OnBusyState
 * either sets the next check or releases it.
 */
#include "reclaim/postponed_work.h"

void CPostponedWork::Request(int64_t now) {
    if (pending_) return;
    pending_ = true;
    since_ = now;
    nextCheck_ = now;
    waitingSince_ = -1;
    lastReason_ = {};
}

CPostponedWork::Step CPostponedWork::OnBusyState(int64_t now, const BusyReason& busy) {
    Step step;
    if (!pending_) return step;
    if (busy.Busy()) {
        // Compared before lastReason_ is overwritten below.
        step.startedWaiting = waitingSince_ < 0 || !(busy == lastReason_);
        if (waitingSince_ < 0) waitingSince_ = now;
        lastReason_ = busy;
        step.reason = busy;
        nextCheck_ = now + kBusyRecheckSeconds;
        return step;
    }
    step.run = true;
    step.waited = waitingSince_ >= 0;
    step.reason = lastReason_;
    // Counts from the request, not from the first busy check.
    step.waitedSeconds = step.waited ? now - since_ : 0;
    pending_ = false;
    waitingSince_ = -1;
    lastReason_ = {};
    return step;
}
