/*
 * Derives control visibility from the page index, and the modules box from two control rectangles.
 */
#include "mainwnd/main_page.h"

PageControls ControlsOfPage(int index) {
    const bool first = index == 0;
    return PageControls{first, first, first, index == 1};
}

Rect ModulesBoxRect(const Rect& progress, const Rect& combo) {
    return Rect{progress.left, combo.top, progress.right, progress.bottom};
}
