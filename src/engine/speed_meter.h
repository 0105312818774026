#pragma once
// Throughput over one or more timed intervals, shown as the "Speed" line.
// The caller supplies the tick count, so the meter itself needs no clock.
#include <cstdint>
#include <string>

#include "engine/text_source.h"

class CSpeedMeter {
public:
    explicit CSpeedMeter(TextSource text) : m_text(text) {}

    void Reset() { m_totalBytes = 0; m_totalMs = 0; }
    void Start(uint32_t nowMs) { m_lastMs = nowMs; }
    // Closes the interval begun by Start and rewrites the text.
    void Add(uint64_t bytes, uint32_t nowMs);

    const std::u16string& Text() const { return m_line; }
    uint64_t TotalBytes() const { return m_totalBytes; }
    uint32_t TotalMs() const { return m_totalMs; }

    // Room of the original text buffer, terminator included.
    static constexpr size_t kTextCapacity = 356;

private:
    TextSource m_text;
    uint64_t m_totalBytes = 0;
    uint32_t m_totalMs = 0;
    uint32_t m_lastMs = 0;
    std::u16string m_line;
};
