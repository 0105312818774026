/*
 * Gives each clean its own CSystemClean, which lives until the report is returned.
 */
#include "reclaim/clean_run_win.h"

CleanReport RunClean(AreaMask areas, const CleanOptions& options) {
    CSystemClean sys;
    return RunClean(areas, options, sys);
}
