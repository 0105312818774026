#pragma once
// The memory test's result as one JSON document, for the command line's
// -json: every figure of the text report, with words as hex strings.
#include <string>

#include "memtest/memtest_report.h"

std::string MemTestReportJson(const MemTestArea& area, const MemTestConfig& config, const MemTestResult& r,
                              std::u16string_view version);
