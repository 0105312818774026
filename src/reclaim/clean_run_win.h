#pragma once
// A clean on the calling thread with the real system: usable without a
// window (the console command calls it directly; the window's worker calls
// it on its thread).
#include "reclaim/clean_options.h"
#include "reclaim/clean_run.h"
#include "reclaim/clean_system_win.h"
#include "reclaim/memory_area.h"

// RunClean(areas, options, sys) from clean_run.h with CSystemClean.
CleanReport RunClean(AreaMask areas, const CleanOptions& options);
