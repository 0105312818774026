#include "engine/speed_meter.h"

#include <charconv>

void CSpeedMeter::Add(uint64_t bytes, uint32_t nowMs) {
    uint32_t elapsed = nowMs - m_lastMs;  // unsigned: a tick-counter wrap is harmless
    m_lastMs = elapsed;
    m_totalBytes += bytes;
    m_totalMs += elapsed;
    // "GB" here is 1,024,000,000 bytes per second, one block of the pass.
    double rate = static_cast<double>(m_totalBytes) / (m_totalMs * 1000.0) * 0.0009765625;

    // Always a "." as decimal point, whatever the user's locale.
    char num[64];
    auto r = std::to_chars(num, num + sizeof num, rate, std::chars_format::fixed, 2);
    m_line = m_text(kTextSpeed);
    m_line += u": ";
    m_line.append(num, r.ptr);
    m_line += u" GB / ";
    m_line += m_text(kTextSeconds);
    if (m_line.size() > kTextCapacity - 1) m_line.resize(kTextCapacity - 1);
}
