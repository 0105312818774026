#pragma once
// The memory test's verdict and its result as text, for the dialog's copy and
// save and for the command line. Labels come through a TextSource (English
// when it is null or lacks one); pattern names stay memtester's, so a result
// can be set beside one of its logs.
#include <cstdint>
#include <string>

#include "engine/text_source.h"
#include "memtest/memtest_run.h"

// What the shell could do about the test memory before the run.
struct MemTestArea {
    uint64_t requestedBytes = 0;
    uint64_t testedBytes = 0;  // 0: nothing could be allocated
    bool locked = false;       // every tested page was locked in RAM
};

enum class MemVerdict : uint8_t {
    Passed,          // every pass ran, locked, no error
    Failed,          // errors were found
    NotLocked,       // no error, but the pages were not locked: not proof
    Cancelled,       // stopped before the requested passes ended, no error
    NotAllocated,    // nothing was tested
};
MemVerdict MemTestVerdictOf(const MemTestArea& area, const MemTestResult& r);

// memtester's exit code rules: 1 memory not allocated or locked, 2 errors in
// the stuck address pattern, 4 errors in any other; 0 only for a pass.
int MemTestExitCode(const MemTestArea& area, const MemTestResult& r);

// Text numbers of the labels.
enum MemTestText : int {
    kTextMemTestTitle = 521,
    kTextMemTestNoErrors = 542,
    kTextMemTestErrorsFound = 543,
    kTextMemTestCancelled = 544,
    kTextMemTestNotLocked = 545,
    kTextMemTestNotAllocated = 546,
    kTextMemTestStoppedAtError = 547,
    kTextMemTestSeed = 549,
    kTextMemTestThreads = 550,
    kTextMemTestSize = 551,
    kTextMemTestElapsed = 552,
    kTextMemTestPassesDone = 553,
    kTextMemTestFirstError = 554,
    kTextMemTestSet = 523,
    kTextMemTestErrorList = 533,
};

std::u16string MemTestLabel(TextSource text, int id);
std::u16string MemVerdictText(MemVerdict v, TextSource text);
// One error as one line: offset, expected, actual, failing bits, pattern,
// pass, thread, seconds since the start.
std::u16string MemTestErrorLine(const MemTestError& e);
std::u16string MemTestReportText(const MemTestArea& area, const MemTestConfig& config, const MemTestResult& r,
                                 TextSource text);
// Hex with 16 digits, as the error lines show words.
std::u16string MemHex(uint64_t v);
