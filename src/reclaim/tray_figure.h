#pragma once
// The memory load as the notification area shows it: the level colour, the
// figure drawn as pixels for an icon of any size, and the tooltip text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class LoadLevel { Normal, High, Critical };

// Without a threshold: below 70 %, 70 to 89 %, 90 % and up. With one, the
// top level starts at the threshold and the middle one 10 points below it.
LoadLevel LevelOf(int loadPercent, int threshold);

struct LevelLook {
    uint32_t background;  // 0xRRGGBB
    uint32_t digits;
};
LevelLook LookOf(LoadLevel level);

// What the icon shows; the icon is redrawn only when this changes.
struct TrayFigure {
    int load = -1;  // 0..100
    LoadLevel level = LoadLevel::Normal;
    bool operator==(const TrayFigure&) const = default;
};

// The number the icon shows: a jump of two points or more, or a one-point
// change that has lasted kFigureSettleSeconds; and never sooner than that
// after the last change shown. A busy system's load moves at nearly every
// sample; the icon is redrawn every few seconds at most, not every sample.
inline constexpr int64_t kFigureSettleSeconds = 5;
class CShownLoad {
public:
    int Update(int64_t now, int load);
    int Shown() const { return shown_; }

private:
    int shown_ = -1;
    int64_t shownAt_ = 0;
    int64_t differentSince_ = -1;  // -1: the load equals the shown figure
};

// Top-down 0xAARRGGBB pixels of a size x size icon: a rounded square in the
// level's colour with the figure in its digit colour, as large as fits.
std::vector<uint32_t> DrawFigure(const TrayFigure& figure, int size);

// "Memory %1 %, %2 GB free" with the load and the free gigabytes (one
// decimal, `decimalSeparator`), cut to fit `capacity` units with the
// terminator; a cut never separates a surrogate pair.
std::u16string TrayTooltip(std::u16string_view pattern, int loadPercent, uint64_t freeBytes,
                           std::u16string_view decimalSeparator, size_t capacity);

// Text cut to at most `maxUnits` UTF-16 units, never inside a surrogate pair.
std::u16string_view CutUtf16(std::u16string_view text, size_t maxUnits);

// "%1", "%2" in a text replaced by the arguments.
std::u16string FillPlaceholders(std::u16string_view pattern, std::u16string_view arg1, std::u16string_view arg2 = {});
