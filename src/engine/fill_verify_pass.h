#pragma once
// The fill-and-verify pass: fills blocks with a byte pattern until little
// physical memory is left, reads them back newest first, counts the words
// that lost the pattern, frees everything and hands over to a working-set
// run. Everything the pass needs from the system comes through IPassHost.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/mem_status.h"
#include "engine/pass_view.h"
#include "engine/text_source.h"

class IPassHost {
public:
    virtual ~IPassHost() = default;
    virtual void* AllocBlock(size_t bytes) = 0;  // nullptr on failure
    virtual void FreeBlock(void* block) = 0;
    virtual void QueryMemStatus(MemStatus& out) = 0;
    virtual bool CancelRequested() = 0;
    // Returns once the pass is not paused. Called between slices of a block
    // and before every change on screen, never while holding anything.
    virtual void WaitWhilePaused() = 0;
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
    size_t sliceBytes = size_t{64} << 20;    // pause check points inside a block
};

class CFillVerifyPass {
public:
    CFillVerifyPass(IPassHost& host, IPassView& view, TextSource text, PassConfig config = {});

    // The frame: tabs off, pause button shown, next due time, the pass, back.
    void RunPass();
    // The pass itself.
    void FillVerifyPass();

    uint64_t BadWords() const { return m_badWords; }
    uint8_t PatternByte() const { return m_patternByte; }

private:
    IPassView& View();  // waits out a pause first
    void UpdateLoadProgress(MemStatus& status);
    void WriteBlock(uint32_t* words);
    uint64_t VerifyBlock(const uint32_t* words);
    void ReleaseAll();

    IPassHost& m_host;
    IPassView& m_view;
    TextSource m_text;
    PassConfig m_config;
    size_t m_blockWords;
    size_t m_sliceWords;
    uint8_t m_patternByte = 0;
    uint64_t m_badWords = 0;
    std::vector<void*> m_blocks;
};
