#pragma once
// Automatic work (the usage-triggered clean, the repeated pass) that waits
// while the user is busy: postponed, never dropped. The busy state is looked
// at only while work is waiting, so an idle program makes no extra calls.
#include <cstdint>

#include "reclaim/busy_state.h"

// How often a waiting piece of work looks at the busy state again; it runs
// at most this long after the busy state ends.
inline constexpr int64_t kBusyRecheckSeconds = 5;

class CPostponedWork {
public:
    // The work is due (again); a request while it waits changes nothing.
    void Request(int64_t now);
    bool Pending() const { return pending_; }
    // Whether the caller should find out the busy state now.
    bool WantsBusyCheck(int64_t now) const { return pending_ && now >= nextCheck_; }

    struct Step {
        bool run = false;           // start the work now
        bool startedWaiting = false;  // first wait, or the reason changed: log `reason`
        BusyReason reason;          // why it waits, or (with run) why it waited
        bool waited = false;        // with run: it had been postponed
        int64_t waitedSeconds = 0;
    };
    // The busy state the caller found at `now`.
    Step OnBusyState(int64_t now, const BusyReason& busy);
    // The work was to run but could not start; it stays due.
    void Retry(int64_t now) { pending_ = true, nextCheck_ = now; }
    // Nothing is owed any more (the feature was turned off).
    void Drop() { pending_ = false, waitingSince_ = -1; }

private:
    bool pending_ = false;
    int64_t since_ = 0;          // when it became due
    int64_t nextCheck_ = 0;
    int64_t waitingSince_ = -1;  // -1: not postponed
    BusyReason lastReason_;
};
