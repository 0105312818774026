/*
 * Works out where the next segment and grid line of a scrolling chart go, and keeps the samples
 * behind a mutex. CGraphSamples reduces them to one current value. CGraphScroll turns a value into
 * coordinates; it needs Reset for the surface's size before the first Step, and carries the grid
 * phase and last y from step to step so that consecutive segments join.
 */
#include "mainwnd/graph_geometry.h"

void CGraphSamples::Add(uint32_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ < kAveraged) first_[count_] = value;
    newest_ = value;
    ++count_;
}

uint64_t CGraphSamples::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

uint32_t CGraphSamples::CurrentValue() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ > kAveraged) return newest_;
    if (count_ == 0) return 0;
    // 64-bit sum: ten large samples must not wrap before the division.
    uint64_t sum = 0;
    for (uint64_t i = 0; i < count_; ++i) sum += first_[i];
    return static_cast<uint32_t>(sum / count_);
}

int32_t GraphValueY(int32_t bottom, uint32_t value, uint32_t range) {
    if (range == 0) range = 1;
    const uint32_t b = static_cast<uint32_t>(bottom);
    // With bottom 100 and range 100, value 25 gives 75; value 150 gives 100 - 150, which wraps and
    // casts back to -50.
    return static_cast<int32_t>(b - b * value / range);
}

std::vector<int32_t> GraphGridLines(int32_t lo, int32_t hi) {
    std::vector<int32_t> lines;
    for (int32_t x = lo - 1; x < hi; x += kGraphGridStep) lines.push_back(x);
    return lines;
}

int32_t GraphMovingGridX(int32_t right, int32_t gridPhase) {
    // With right 200, phases 10 and 7 give 191 and 188, so the line moves with the image.
    return right - ((right - gridPhase) % kGraphGridStep) - 1;
}

void CGraphScroll::Reset(int32_t right, int32_t bottom) {
    right_ = right;
    bottom_ = bottom;
    gridPhase_ = kGraphGridStep;
    currentY_ = previousY_ = Marker();
}

GraphStepDraw CGraphScroll::Step(uint32_t value, uint32_t range) {
    gridPhase_ -= kGraphScrollStep;
    if (gridPhase_ < 0) gridPhase_ += kGraphGridStep;
    // A 0 (no sample, or a failed reading) keeps the line where it was.
    if (value != 0) currentY_ = GraphValueY(bottom_, value, range);
    // The first segment starts at its own end height, so it is flat instead of rising from the
    // marker.
    if (previousY_ == Marker()) previousY_ = currentY_;
    GraphStepDraw draw;
    draw.gridX = GraphMovingGridX(right_, gridPhase_);
    draw.fromX = right_ - kGraphSegmentFrom;
    draw.fromY = previousY_;
    draw.toX = right_ - kGraphSegmentTo;
    draw.toY = currentY_;
    previousY_ = currentY_;
    return draw;
}
