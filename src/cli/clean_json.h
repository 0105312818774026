#pragma once
// The JSON form of one clean's report, for scripts:
// {"version","elevated","exitCode","totalMs",
//  "areas":[{"name","status","mbFreed","ms","code"}],
//  "before":{...},"after":{...},"reboundMB"}
// with the figures {"totalMB","availMB","standbyMB","modifiedMB","freeMB"}
// (the list sizes null where the system does not report them) and
// "reboundMB" null unless the rebound was measured.
#include <string>
#include <string_view>

#include "reclaim/memory_area.h"

// "done", "not-permitted", "not-supported", "failed".
std::string_view AreaStatusName(AreaStatus status);

std::string CleanReportJson(const CleanReport& report, std::u16string_view version);
