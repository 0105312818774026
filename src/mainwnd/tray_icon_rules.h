#pragma once
// Where the notification area is, from what the shell reports; and the
// fixed-size tooltip field. No system calls.
#include <cstddef>
#include <optional>
#include <string_view>

#include "framework/geometry.h"

// Taskbar edges as the shell numbers them.
enum class TaskbarEdge : unsigned { Left = 0, Top = 1, Right = 2, Bottom = 3 };

// Rule 2: from the taskbar rectangle and its edge. A side taskbar gives its
// width and the strip from 100 to 16 pixels above its bottom; a top or bottom
// taskbar its height and the strip from 100 to 16 pixels left of its right
// edge. nullopt for an unknown edge (the caller's rectangle stays as it was).
std::optional<Rect> TrayRectFromTaskbar(const Rect& taskbar, unsigned edge);

// Rule 3: the taskbar window's rectangle, cut to the right 150 and bottom 30 pixels.
Rect TrayRectFromTaskbarWindow(const Rect& taskbarWindow);

// Rule 4: the lower right corner of the work area, 150 x 30.
Rect TrayRectFromWorkArea(const Rect& workArea);

// Copies text into a fixed field of `capacity` units (terminator included),
// cut where it does not fit; returns the number of units copied.
size_t CopyCut(char16_t* field, size_t capacity, std::u16string_view text);
