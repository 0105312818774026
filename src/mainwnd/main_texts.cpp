/*
 * Looks up interface texts by number and pairs them with control ids, leaving it to the caller to
 * put them on screen. Labels pass through the shortening step, while the kilobyte group captions
 * bypass it.
 */
#include "mainwnd/main_texts.h"

namespace {

constexpr size_t kLabelMaxChars = 13;
constexpr size_t kLabelKeptChars = 10;
constexpr int kTextKB = 45;

std::u16string Text(TextSource text, int n) {
    const char16_t* s = text ? text(n) : nullptr;
    return s ? std::u16string(s) : std::u16string();
}

}  // namespace

// A text of 13 characters is returned whole; one of 14 keeps 10 and gains the 4 of the suffix, so
// the result never exceeds 14.
std::u16string ShortenViewLabel(std::u16string_view text) {
    if (text.size() <= kLabelMaxChars) return std::u16string(text);
    return std::u16string(text.substr(0, kLabelKeptChars)) + u" ...";
}

std::vector<ControlCaption> MemoryViewCaptions(TextSource text) {
    struct Label {
        int id;
        int textId;
    };
    static constexpr Label kLabels[] = {
        {1206, 30}, {1216, 39}, {1215, 38},  // physical memory
        {1205, 30}, {1208, 31}, {1209, 32},  // commit charge
        {1207, 30}, {1210, 33}, {1211, 34},  // kernel memory
        {1213, 35}, {1212, 36}, {1214, 37},  // system
        {1217, 50},                          // the system box's caption
    };
    struct Group {
        int id;
        int textId;
    };
    static constexpr Group kKilobyteGroups[] = {{1220, 42}, {1218, 43}, {1219, 44}};

    std::vector<ControlCaption> out;
    for (const Label& l : kLabels) out.push_back({l.id, ShortenViewLabel(Text(text, l.textId))});
    const std::u16string kb = Text(text, kTextKB);
    for (const Group& g : kKilobyteGroups) out.push_back({g.id, Text(text, g.textId) + u" " + kb});
    return out;
}

// Any index other than 0 gets the caption of the second page.
std::u16string TabCaption(int index, TextSource text) {
    return Text(text, index == 0 ? kTextTabOptimization : kTextTabInfo);
}
