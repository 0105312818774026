#pragma once
// Fault injection for the memory test's own tests and benchmark: the runner
// calls the seam between the phases of every round, on the coordinating
// thread while no worker touches the area. The program itself never sets one.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "memtest/memtest_patterns.h"

enum class MemStage : uint8_t { AfterWrite, AfterModify, BeforeVerify };

struct MemMoment {
    MemPattern pattern = MemPattern::StuckAddress;
    unsigned pass = 1;
    unsigned round = 0;
    MemStage stage = MemStage::BeforeVerify;
    bool operator==(const MemMoment&) const = default;
};

class IMemFaultSeam {
public:
    virtual ~IMemFaultSeam() = default;
    virtual void At(const MemMoment& moment, uint64_t* words, size_t count) = 0;
};

// A list of faults: bits stuck at 0 or 1 (forced after every write, so every
// read sees the stuck value) and single flips at one chosen moment.
class CMemFaultPlan : public IMemFaultSeam {
public:
    void Stick(size_t word, unsigned bit, bool value);
    void Flip(size_t word, unsigned bit, const MemMoment& when);
    // Flips not applied yet (a flip whose moment never came).
    size_t PendingFlips() const;

    void At(const MemMoment& moment, uint64_t* words, size_t count) override;

private:
    struct Fault {
        size_t word;
        uint64_t mask;
        enum Kind : uint8_t { StuckAt0, StuckAt1, FlipOnce } kind;
        MemMoment when;
        bool done = false;
    };
    mutable std::mutex m_mutex;
    std::vector<Fault> m_faults;
};
