#pragma once
// Zoom arithmetic and the reader of extended dialog templates, without windows.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kMinZoomLevel = 0;
inline constexpr int kMaxZoomLevel = 4;

// 125, 150, 175, 200 for levels 1..4; any other level 100 x (dpiX / 96) when
// dpiX is above 96, else 100.
double ZoomPercentFor(int level, int dpiX);

// The level after a zoom-out (-1) or zoom-in (+1) step; unchanged at a limit.
int SteppedZoomLevel(int level, int step);

struct DialogFont {
    int points = 8;
    int weight = 400;
    bool italic = false;
    std::u16string face = u"Tahoma";
};

struct DialogItem {
    uint32_t id = 0;
    uint32_t style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
};

struct DialogTemplateInfo {
    uint32_t style = 0;
    uint32_t exStyle = 0;
    bool hasMenu = false;
    int x = 0, y = 0, cx = 0, cy = 0;
    DialogFont font;  // the template's when it has the set-font style, else Tahoma 8
    std::vector<DialogItem> items;
};

// Reads an extended dialog template (version 1, signature 0xFFFF). False when
// the bytes are not one or end early.
bool ParseDialogTemplateEx(const void* data, size_t size, DialogTemplateInfo* out);

// A point size below 0 or above 32767 becomes its negation modulo 65536.
int NormalizePointSize(int points);

// Height of the zoom font: -trunc(points x percent / 72 + 0.5).
int ZoomFontHeight(int points, double percent);

// Horizontal base unit from the width of "a".."z" "A".."Z" in one run.
int BaseUnitX(int widthOf52Letters);

// Dialog units to pixels: trunc(v x bx / 4 + 0.5) and trunc(v x by / 8 + 0.5).
int DialogUnitsToPixelsX(int v, int baseX);
int DialogUnitsToPixelsY(int v, int baseY);
