// The idle benchmark's floor for the shown window: nothing but the system
// performance query that the memory view makes on every refresh, twice a
// second, with no window. Its CPU share is what that one query costs on this
// system (under Wine it walks every thread of every process), apart from
// everything else the program does while it idles.
#include <windows.h>
#include <psapi.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    for (;;) {
        PERFORMANCE_INFORMATION info{};
        info.cb = sizeof info;
        GetPerformanceInfo(&info, sizeof info);
        Sleep(500);
    }
}
