// The CPU sampler's note to the main window (command 21111, both parameters
// 21111) is the main window's own: it reaches neither the shared command
// handler nor the reflection path, which would take its lParam for a window.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "hwinfo/cpu_sampler_win.h"
#include "mainwnd/main_dlg_win.h"

namespace {

std::vector<WPARAM> g_shared;

bool RecordShared(CDlgBase&, WPARAM wParam, LPARAM) {
    g_shared.push_back(wParam);
    return false;
}

}  // namespace

TEST(MainWindowSamplerNote, ClaimedWithoutTheSharedHandlerOrReflection) {
    g_shared.clear();
    SetSharedCommandHandler(&RecordShared);
    CMainDlg dlg;
    const WPARAM note = CCpuLoadSampler::kNotifyCommand;
    LRESULT result = -1;
    EXPECT_TRUE(dlg.RouteMessage(WM_COMMAND, note, static_cast<LPARAM>(note), result));
    EXPECT_EQ(result, 0);
    // Another command still goes the usual way, to the shared handler first.
    LRESULT other = -1;
    dlg.RouteMessage(WM_COMMAND, 44954 + 1000, 0, other);
    SetSharedCommandHandler(nullptr);
    EXPECT_EQ(g_shared, std::vector<WPARAM>{44954 + 1000});
}
