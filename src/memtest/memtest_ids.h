/*
 * Numbers the command, the dialog and its controls in one run without gaps, 46200 to 46218. The
 * dialog code finds its controls by these values, so each must stay unique and a number changed
 * here alone leaves GetDlgItem without its control.
 */
#pragma once
// Ids of the memory test's command and dialog; resources/resource.h names
// the same numbers for the resource compiler.
inline constexpr int IDM_TEST_MEMORY = 46200;
inline constexpr int IDD_MEMTEST = 46201;
inline constexpr int IDC_MT_SIZE_LABEL = 46202;
inline constexpr int IDC_MT_SIZE = 46203;
inline constexpr int IDC_MT_SIZE_MAX = 46204;
inline constexpr int IDC_MT_SET_LABEL = 46205;
inline constexpr int IDC_MT_SET = 46206;
inline constexpr int IDC_MT_PASSES_LABEL = 46207;
inline constexpr int IDC_MT_PASSES = 46208;
inline constexpr int IDC_MT_STOP_ON_ERROR = 46209;
inline constexpr int IDC_MT_START = 46210;
inline constexpr int IDC_MT_PAUSE = 46211;
inline constexpr int IDC_MT_PROGRESS = 46212;
inline constexpr int IDC_MT_STATUS = 46213;
inline constexpr int IDC_MT_ERRORS = 46214;
inline constexpr int IDC_MT_LIST = 46215;
inline constexpr int IDC_MT_COPY = 46216;
inline constexpr int IDC_MT_SAVE = 46217;
inline constexpr int IDC_MT_CLOSE = 46218;
