#pragma once
// Helpers shared by the engine's native tests.
#include <map>
#include <string>
#include <string_view>

// The English wording of the texts the engine uses, as the archive has them.
inline const char16_t* EnglishText(int id) {
    static const std::map<int, std::u16string> texts = {
        {10, u"Pause"}, {11, u"Resume"}, {12, u"Cancel optimization"}, {13, u"Start optimization"},
        {14, u"Speed"}, {16, u"Write"}, {17, u"Read"}, {18, u"Bad bytes"},
        {19, u"Optimization canceled"}, {22, u"sec."},
        {182, u"== Memory status BEFORE optimization ==="}, {183, u"== Memory status AFTER optimization ==="},
        {184, u"Total"}, {185, u"Available"}, {186, u"Utilization"}, {187, u"Optimizing Working Sets"},
        {188, u"Empty Standby Cache"}, {189, u"Waiting for System"}, {190, u"MB"},
        {193, u"Optimization successful"}, {194, u"No significant change"}, {195, u"free"},
        {400, u"not emptied: administrator rights needed"}, {401, u"not emptied: not supported by this system"},
    };
    auto it = texts.find(id);
    return it == texts.end() ? u"" : it->second.c_str();
}

// ASCII view of UTF-16 text for readable test failures.
inline std::string A(std::u16string_view s) {
    std::string out;
    for (char16_t c : s) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

// The Windows C runtime's generator, which every new thread starts at seed 1.
class CCrtRand {
public:
    int operator()() {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int>((m_state >> 16) & 0x7FFF);
    }

private:
    uint32_t m_state = 1;
};
