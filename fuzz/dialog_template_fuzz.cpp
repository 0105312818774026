// Arbitrary bytes through the extended dialog-template reader the zoom
// re-layout uses, then the zoom arithmetic on what it read.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "framework/zoom.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 16)) return 0;
    // An exact-size copy (aligned as resources are), so any read past the end
    // hits a red zone.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(exact.get(), data, size);

    DialogTemplateInfo info;
    info.items.push_back(DialogItem{});
    const bool ok = ParseDialogTemplateEx(exact.get(), size, &info);
    if (!ok) {
        // A failed read leaves the output as it was.
        Check(info.items.size() == 1);
        return 0;
    }
    // Every item takes at least 24 bytes after the 26-byte header.
    Check(26 + info.items.size() * 24 <= size);
    Check(info.font.points >= 0 && info.font.points <= 65535);
    for (double percent : {100.0, 125.0, 200.0}) {
        const int height = ZoomFontHeight(info.font.points, percent);
        Check(height <= 0);
        for (const DialogItem& item : info.items) {
            (void)DialogUnitsToPixelsX(item.x, 8);
            (void)DialogUnitsToPixelsY(item.cy, 16);
        }
    }
    return 0;
}
