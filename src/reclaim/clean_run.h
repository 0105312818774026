#pragma once
// One clean on the calling thread: the figures before, each chosen area in
// area order with the available memory read around its call, the figures
// after. No window, no text: the report says what happened.
#include "reclaim/clean_options.h"
#include "reclaim/clean_system.h"
#include "reclaim/memory_area.h"

CleanReport RunClean(AreaMask areas, const CleanOptions& options, ICleanSystem& sys);
