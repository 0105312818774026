#pragma once
// Captions of the main window assembled from the interface texts: the tab
// pages, the log pane's greeting and the labels and group boxes of the
// memory view.
#include <string>
#include <string_view>
#include <vector>

#include "engine/text_source.h"

inline constexpr int kTextTabOptimization = 40;  // "Memory Optimization"
inline constexpr int kTextTabInfo = 41;          // "Memory Info"
inline constexpr int kTextReady = 46;            // "Ready! ... please click start"

// Control ids of the main window's captions (as in the dialog template).
inline constexpr int kIdTabs = 1119;
inline constexpr int kIdStart = 1130;
inline constexpr int kIdPause = 1131;
inline constexpr int kIdRepeatCombo = 1000;
inline constexpr int kIdProgress = 1063;
inline constexpr int kIdModules = 1023;
inline constexpr int kIdLog = 1204;
inline constexpr int kIdPassStatus = 44964;
inline constexpr int kIdMemGraphFrame = 1052;
inline constexpr int kIdCpuGraphFrame = 1044;

struct ControlCaption {
    int id = 0;
    std::u16string text;
    bool operator==(const ControlCaption&) const = default;
};

// Memory-view labels longer than 13 characters show their first 10 and " ...".
std::u16string ShortenViewLabel(std::u16string_view text);

// Every label of the memory view and the captions of its four group boxes.
// The three boxes with kilobyte figures append a space and "(KB)" and are
// never shortened.
std::vector<ControlCaption> MemoryViewCaptions(TextSource text);

// Tab page captions, index 0 and 1.
std::u16string TabCaption(int index, TextSource text);
