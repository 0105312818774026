#pragma once
// The twelve live figures of the memory view, the two graph samples and the
// graphs' overlay texts, from one memory snapshot and the processor load.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/mem_status.h"

inline constexpr int kTextGraphMemory = 20;   // "Memory"
inline constexpr int kTextGraphCpuLoad = 21;  // "Cpu Load"

struct ViewFigure {
    int id = 0;          // the read-only edit control
    uint64_t value = 0;  // kilobytes or a count
};

struct MemoryViewUpdate {
    // False when the snapshot has no physical total or page size (the query
    // failed): the figures, the memory sample and its text are then left as
    // they were instead of showing zeros and dividing by zero.
    bool memoryValid = false;
    std::array<ViewFigure, 12> figures{};  // in the order they are written
    int memorySample = 0;                  // 0..1000
    int memoryPercent = 0;
    int cpuSample = 0;  // load x 10, the graphs' common scale
    int cpuPercent = 0;
};

MemoryViewUpdate ComputeMemoryView(const MemStatus& status, int32_t cpuLoad);

// What the figure controls show now, so that a refresh writes only the
// figures that changed (each text update repaints its control).
class CShownFigures {
public:
    // True when slot index (in the order of MemoryViewUpdate::figures) does
    // not show value yet; it then counts as shown.
    bool Update(size_t index, uint64_t value);

private:
    std::array<uint64_t, 12> values_{};
    std::array<bool, 12> known_{};
};

// "%s %d %% ": the label, a space, the percent, " % ".
std::u16string GraphOverlayText(std::u16string_view label, int percent);
