#pragma once
// What the dialog shows of a running test, from the live figures: the
// pattern, the pass, the share done, the time and the throughput.
#include <cstdint>
#include <string>

#include "engine/text_source.h"
#include "memtest/memtest_run.h"

struct MemTestProgressView {
    MemPattern pattern = MemPattern::StuckAddress;
    unsigned pass = 0;
    unsigned passes = 0;   // 0: until stopped
    unsigned permille = 0; // of all passes; of the current one when until stopped
    uint64_t elapsedMs = 0;
    uint64_t mbPerSecond = 0;
    uint64_t errors = 0;
};

MemTestProgressView MemTestProgressOf(const MemTestProgress& p, unsigned passes, uint64_t elapsedMs);
std::u16string MemTestProgressLine(const MemTestProgressView& v, TextSource text);

struct MemTestCells {
    std::u16string pattern;
    std::u16string seconds;
};
MemTestCells MemTestErrorCells(const MemTestError& e);

std::string MemTestUtf8(const std::u16string& s);
