/*
 * Keeps the current memory user in one atomic value; claiming and releasing are single
 * compare-and-swap steps, so two threads cannot both win.
 */
#include "memtest/memory_claim.h"

#include <atomic>

namespace {
std::atomic<MemoryUser> g_holder{MemoryUser::None};
}

bool ClaimMemory(MemoryUser user) {
    MemoryUser none = MemoryUser::None;
    return user != MemoryUser::None && g_holder.compare_exchange_strong(none, user);
}

// A release by a user that is not the holder fails the comparison and changes nothing.
void ReleaseMemory(MemoryUser user) {
    MemoryUser held = user;
    g_holder.compare_exchange_strong(held, MemoryUser::None);
}

MemoryUser MemoryHolder() { return g_holder.load(); }
