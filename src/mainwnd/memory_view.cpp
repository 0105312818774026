/*
 * Turns one memory snapshot and a processor load into display values, and tracks which figures are
 * already shown. It makes no window calls; the caller writes the results out.
 */
#include "mainwnd/memory_view.h"

#include <charconv>

MemoryViewUpdate ComputeMemoryView(const MemStatus& s, int32_t cpuLoad) {
    MemoryViewUpdate u;
    u.cpuPercent = cpuLoad;
    u.cpuSample = cpuLoad * 10;
    u.memoryValid = s.PhysicalTotal != 0 && s.PageSize != 0;
    // The processor fields are already set here, so a failed memory query still yields a usable
    // CPU sample.
    if (!u.memoryValid) return u;
    const auto kb = [&](size_t pages) { return PagesToKB(pages, s.PageSize); };
    u.figures = {{
        {1024, s.ThreadCount},
        {1020, s.HandleCount},
        {1027, s.ProcessCount},
        {1004, kb(s.PhysicalTotal)},
        {1008, kb(s.PhysicalAvailable)},
        {1010, kb(s.SystemCache)},
        {1012, kb(s.CommitTotal)},
        {1015, kb(s.CommitLimit)},
        {1017, kb(s.CommitPeak)},
        {1029, kb(s.KernelTotal)},
        {1030, kb(s.KernelPaged)},
        {1032, kb(s.KernelNonpaged)},
    }};
    u.memorySample = PhysicalLoadPerMille(s);
    u.memoryPercent = PhysicalLoadPercent(s);
    return u;
}

bool CShownFigures::Update(size_t index, uint64_t value) {
    if (index >= values_.size()) return false;
    // Slots start at zero, so without the known flag a first value of 0 would pass for already
    // shown.
    if (known_[index] && values_[index] == value) return false;
    values_[index] = value;
    known_[index] = true;
    return true;
}

std::u16string GraphOverlayText(std::u16string_view label, int percent) {
    // A 32-bit int needs at most 11 characters with its sign, so the conversion cannot run out of
    // room.
    char digits[16];
    const char* end = std::to_chars(digits, digits + sizeof digits, percent).ptr;
    std::u16string text(label);
    text += u' ';
    text.append(static_cast<const char*>(digits), end);
    text += u" % ";
    return text;
}
