#pragma once
// The "Memory Info" page's module list, gathered from WMI on the calling
// thread (the GUI thread, whose COM is ready).
#include <string>

// Queries the modules again and returns their lines; when WMI fails, the
// lines of the last good query (empty before the first).
std::u16string GatherMemModulesText();
