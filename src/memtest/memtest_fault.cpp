/*
 * Stores faults as a word index with a one-bit mask and applies them to the test's words when At
 * is called. Stuck bits are forced at every call, a flip only once, at its matching moment.
 */
#include "memtest/memtest_fault.h"

void CMemFaultPlan::Stick(size_t word, unsigned bit, bool value) {
    std::lock_guard<std::mutex> g(m_mutex);
    // The masking keeps the shift below 64: bit 65 acts as bit 1, mask 2.
    m_faults.push_back({word, uint64_t{1} << (bit & 63), value ? Fault::StuckAt1 : Fault::StuckAt0, {}});
}

void CMemFaultPlan::Flip(size_t word, unsigned bit, const MemMoment& when) {
    std::lock_guard<std::mutex> g(m_mutex);
    m_faults.push_back({word, uint64_t{1} << (bit & 63), Fault::FlipOnce, when});
}

size_t CMemFaultPlan::PendingFlips() const {
    std::lock_guard<std::mutex> g(m_mutex);
    size_t n = 0;
    for (const Fault& f : m_faults) n += f.kind == Fault::FlipOnce && !f.done;
    return n;
}

void CMemFaultPlan::At(const MemMoment& moment, uint64_t* words, size_t count) {
    std::lock_guard<std::mutex> g(m_mutex);
    for (Fault& f : m_faults) {
        // A fault outside the area is skipped; a flip there stays pending.
        if (f.word >= count) continue;
        switch (f.kind) {
            case Fault::StuckAt0: words[f.word] &= ~f.mask; break;
            case Fault::StuckAt1: words[f.word] |= f.mask; break;
            case Fault::FlipOnce:
                if (!f.done && f.when == moment) {
                    words[f.word] ^= f.mask;
                    f.done = true;
                }
                break;
        }
    }
}
