#pragma once
// The fill-and-verify pass: fills blocks with a byte pattern until little
// physical memory is left, reads them back newest first, counts the words
// that lost the pattern, frees everything and hands over to a working-set
// run. Everything the pass needs from the system comes through IPassHost.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/block_list.h"
#include "engine/mem_status.h"
#include "engine/pass_view.h"
#include "engine/text_source.h"

class IPassHost {
public:
    virtual ~IPassHost() = default;
    virtual void* AllocBlock(size_t bytes) = 0;  // nullptr on failure
    virtual void FreeBlock(void* block) = 0;
    virtual void QueryMemStatus(MemStatus& out) = 0;
    // Both are called from the pass thread and from every helper thread.
    virtual bool CancelRequested() = 0;
    // Returns once the pass is not paused. Called before every slice of a
    // block and before every change on screen up to the release of the
    // blocks, never while holding anything.
    virtual void WaitWhilePaused() = 0;
    // Milliseconds the pass has spent paused so far, a pause under way
    // included; the speed lines leave them out.
    virtual uint32_t PausedMs() { return 0; }
    // The pause button is shown: from here on a pause request is accepted.
    virtual void StartOfCheckPoints() {}
    // The blocks are released and no check point follows: from here on a
    // pause request is refused, and one that is still set is lifted, so the
    // last updates on screen never wait.
    virtual void EndOfCheckPoints() {}
    // First thing on each helper thread of the pass.
    virtual void OnHelperStart() {}
    virtual void ScheduleNextPass() = 0;
    virtual void StartWorkingSetRun(ILogSink& log) = 0;
    // The worker thread's own C runtime generator.
    virtual int Rand() = 0;
    virtual uint32_t TickMs() = 0;
    // Locale-grouped decimal form of a count.
    virtual std::u16string FormatCount(uint64_t value) = 0;
    // Test seam: every block has been written and the verify phase is next.
    virtual void AfterFill(const std::vector<void*>& blocks) {}
};

struct PassConfig {
    size_t blockBytes = 1024000000;          // whole words; a remainder is not touched
    int64_t stopAvailableBytes = 1024000000; // stop allocating at this much available or less
    // Pause and cancel check points inside a block, and the unit the sweep
    // threads share out: small enough that the last slices even out the threads.
    size_t sliceBytes = size_t{8} << 20;
    unsigned helperThreads = 0;              // 0: DefaultHelperCount of this machine
};

// The fill also stops when one more block would bring the commit charge
// above this share of the commit limit: pages of a one-byte pattern may be
// compressed so well that available memory never falls to the threshold.
inline constexpr unsigned kCommitStopPercent = 90;
// True when committing `blockBytes` more would pass that share (false while
// the commit limit is unknown).
bool CommitWouldPassStop(const MemStatus& status, uint64_t blockBytes);

class CFillVerifyPass {
public:
    CFillVerifyPass(IPassHost& host, IPassView& view, TextSource text, PassConfig config = {});

    // The frame: tabs off, pause button shown, next due time, the pass, back.
    void RunPass();
    // The pass itself.
    void FillVerifyPass();

    uint64_t BadWords() const { return m_badWords; }
    uint8_t PatternByte() const { return m_patternByte; }
    unsigned HelperThreads() const { return m_helpers; }

private:
    IPassView& View();  // waits out a pause first
    uint32_t ActiveMs();  // the tick count less the time spent paused
    void UpdateLoadProgress(MemStatus& status);

    IPassHost& m_host;
    IPassView& m_view;
    TextSource m_text;
    PassConfig m_config;
    size_t m_blockWords;
    size_t m_sliceWords;
    uint8_t m_patternByte = 0;
    unsigned m_helpers;
    uint64_t m_badWords = 0;
};
