#pragma once
// One solid brush per colour for the whole process: painters, menus and the
// command bar share them, so no brush is created per menu, message or window.
#include <windows.h>

// The brush of a colour; created at first use and kept until the process ends.
HBRUSH CachedSolidBrush(COLORREF color);
// How many brushes the cache holds (a leak shows as growth).
size_t CachedBrushCount();
