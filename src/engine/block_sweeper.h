#pragma once
// The write and the verify of one block, split over a pool of helper threads
// that lives as long as this object, and the calling thread. Each of them
// waits out a pause and looks at the cancel flag before every slice it takes.
#include <cstddef>
#include <cstdint>

#include "engine/fill_verify_pass.h"
#include "engine/sweep_pool.h"

class CBlockSweeper {
public:
    CBlockSweeper(IPassHost& host, unsigned helpers, size_t blockWords, size_t sliceWords);

    unsigned Helpers() const { return m_pool.Helpers(); }
    unsigned Threads() const { return m_pool.Parts(); }  // helpers and the caller
    // False when a cancel request cut the sweep short.
    bool Write(uint32_t* words, uint32_t pattern);
    // Adds the words that differ from pattern to bad (only when not cut short).
    bool Verify(const uint32_t* words, uint32_t pattern, uint64_t& bad);

private:
    template <class Fn>
    bool Sweep(Fn&& fn, uint64_t* bad);

    IPassHost& m_host;
    CSweepPool m_pool;
    size_t m_blockWords, m_sliceWords, m_slices;
};
