#pragma once
// Layout rules of the dialog framework that need no window.
#include <string>
#include <string_view>

#include "framework/geometry.h"

// Command-bar labels: more than 20 characters become the first 7 and " ...".
std::u16string EllipsizeLabel(std::u16string_view text);

// Command-bar height at scale s (zoom percent / 100): trunc(trunc(24 s) s).
int CommandBarHeight(double scale);

// Top-left corner that centres a width x height window over `centre`, moved
// back inside `area` where it would stick out (left/top edge wins).
Point CenterPosition(const Rect& area, const Rect& centre, int width, int height);
