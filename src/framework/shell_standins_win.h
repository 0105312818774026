#pragma once
// Stand-ins for the autostart query and the administrator test, until those
// are built: the framework only needs their answers.
#include <string>

// Stand-in: the autostart query; reports off until the real query exists.
bool QueryAutostartStandIn(const std::u16string& appName);
// Stand-in: whether the process runs with administrator rights (the shell's own test).
bool IsProcessAdminStandIn();
