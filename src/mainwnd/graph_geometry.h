#pragma once
// The arithmetic of the history graph: which value a step plots, where it
// lands, and where the scrolling grid lines go. No drawing here.
#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

// The graph's samples. Only the count, the first ten and the newest are ever
// read, so only those are kept: the program runs for weeks in the tray and its
// memory must not grow with the history. Adding and reading may happen on
// different threads (the pass feeds the memory graph from its worker).
class CGraphSamples {
public:
    static constexpr uint32_t kAveraged = 10;

    void Add(uint32_t value);
    uint64_t Count() const;
    // The value a scroll step plots: 0 without samples, the truncated mean of
    // the first few while there are at most ten, the newest after that.
    uint32_t CurrentValue() const;

private:
    mutable std::mutex mutex_;
    uint64_t count_ = 0;
    std::array<uint32_t, kAveraged> first_{};
    uint32_t newest_ = 0;
};

// Grid spacing and the scroll step, in pixels.
inline constexpr int kGraphGridStep = 13;
inline constexpr int kGraphScrollStep = 3;
// The newest segment runs from 14 to 11 pixels left of the right edge.
inline constexpr int kGraphSegmentFrom = 14;
inline constexpr int kGraphSegmentTo = 11;
// The horizontal grid lines redrawn at each step reach this far in.
inline constexpr int kGraphGridStub = 6;

// y of a value: bottom - bottom * value / range in unsigned 32-bit arithmetic,
// so values above the range land above the top edge. A zero range (a
// minimum above the maximum by one) counts as 1 instead of dividing by zero.
int32_t GraphValueY(int32_t bottom, uint32_t value, uint32_t range);

// Positions of the full grid lines drawn on a fresh surface along one axis:
// lo - 1 + 13 k for k >= 0 while below hi.
std::vector<int32_t> GraphGridLines(int32_t lo, int32_t hi);

// x of the moving vertical grid line a step draws at the right edge.
int32_t GraphMovingGridX(int32_t right, int32_t gridPhase);

// What one scroll step draws after the image has moved left.
struct GraphStepDraw {
    int32_t gridX = 0;        // the vertical grid line
    int32_t fromX = 0, fromY = 0;  // the chart segment
    int32_t toX = 0, toY = 0;
};

// The point state of the chart between steps.
class CGraphScroll {
public:
    // A fresh surface: grid phase 13, no point drawn yet (both y below the area).
    void Reset(int32_t right, int32_t bottom);
    GraphStepDraw Step(uint32_t value, uint32_t range);

    int32_t GridPhase() const { return gridPhase_; }
    int32_t CurrentY() const { return currentY_; }
    int32_t PreviousY() const { return previousY_; }
    // y of "no point yet": one below the area.
    int32_t Marker() const { return bottom_ + 1; }

private:
    int32_t right_ = 0;
    int32_t bottom_ = 0;
    int32_t gridPhase_ = kGraphGridStep;
    int32_t currentY_ = 1;
    int32_t previousY_ = 1;
};
