// Resource ids of Mnemora.exe, shared by Mnemora.rc and the code.
// Only #define lines: the resource compiler reads this file too.
#pragma once

// Icons, each with 16, 20, 24, 32, 48, 64 and 256 px images.
#define IDI_APP 100        // the program: windows, tray, menus
#define IDI_DONATE 154     // status toolbar, beside the Donate button
#define IDI_APP_LIGHT 234  // light-bodied variant, caption toolbar image 1

// Main dialog and its template's own banner image (shown until the PNG
// banner is drawn over it).
#define IDD_MAIN 332
#define IDB_BANNER_FALLBACK 214

// Header banner: resource name "bitmap9.jpg", type "PNG", 774 x 127 px.
#define BANNER_RES_NAME L"bitmap9.jpg"
#define BANNER_RES_TYPE L"PNG"
#define BANNER_WIDTH 774
#define BANNER_HEIGHT 127

// Toolbars. A resource of type RES_TYPE_TOOLBAR holds 16-bit words:
// version (1), image width, image height, button count, then one command id
// per button (0 = separator). The bitmap with the same id has one image per
// non-separator button, left to right in that order, 24 bits per pixel.
// Pixels of colour TOOLBAR_MASK_RGB (magenta, 255, 0, 255) are transparent:
// use it as the image list mask colour (the COLORREF value reads the same).
#define RES_TYPE_TOOLBAR 241
#define IDR_TOOLBAR_CAPTION 206  // 16 x 16 images
#define IDR_TOOLBAR_STATUS 245   // 16 x 15 images
#define TOOLBAR_MASK_RGB 0xFF00FF

// Images of the caption toolbar strip, by index.
#define CAPTION_IMG_TO_TRAY 0
#define CAPTION_IMG_APP 1           // replaced by IDI_APP_LIGHT at run time
#define CAPTION_IMG_TOPMOST_OFF 2
#define CAPTION_IMG_TOPMOST_ON 3
#define CAPTION_IMG_AUTOSTART_OFF 4
#define CAPTION_IMG_HOTKEY 5
#define CAPTION_IMG_AUTOSTART_ON 6
#define CAPTION_IMG_SETTINGS 7
#define CAPTION_IMG_THEME 8
#define CAPTION_IMG_ZOOM_OUT 9
#define CAPTION_IMG_ZOOM_IN 10

// An empty archive (22 bytes), resource type "ZIP".
#define IDR_EMPTY_ZIP 226
#define EMPTY_ZIP_RES_TYPE L"ZIP"

// Controls shared by the framework's dialog templates.
#define IDC_BANNER 1133
#define IDC_BANNER_LINE 1134
#define IDC_BOTTOM_LINE 1135
#define IDC_BAR_PLACEHOLDER 33206
#define IDC_STATUS_LINK 1009
#define IDC_AUTOSTART_CHECK 1100

// Controls of the main dialog.
#define IDC_TABS 1119
#define IDC_START 1130
#define IDC_PAUSE 1131
#define IDC_REPEAT 1000
#define IDC_PROGRESS 1063
#define IDC_MODULES 1023
#define IDC_LOG 1204
#define IDC_PASS_STATUS 44964
#define IDC_MEMGRAPH_FRAME 1052
#define IDC_CPUGRAPH_FRAME 1044

// Memory view of the main dialog: group boxes, labels and figures.
#define IDC_GRP_PHYSICAL 1220
#define IDC_GRP_COMMIT 1218
#define IDC_GRP_KERNEL 1219
#define IDC_GRP_SYSTEM 1217
#define IDC_LBL_PHYS_TOTAL 1206
#define IDC_LBL_PHYS_AVAIL 1216
#define IDC_LBL_SYS_CACHE 1215
#define IDC_LBL_COMMIT_TOTAL 1205
#define IDC_LBL_COMMIT_LIMIT 1208
#define IDC_LBL_COMMIT_PEAK 1209
#define IDC_LBL_KERNEL_TOTAL 1207
#define IDC_LBL_KERNEL_PAGED 1210
#define IDC_LBL_KERNEL_NONPAGED 1211
#define IDC_LBL_HANDLES 1213
#define IDC_LBL_THREADS 1212
#define IDC_LBL_PROCESSES 1214
#define IDC_VAL_PHYS_TOTAL 1004
#define IDC_VAL_PHYS_AVAIL 1008
#define IDC_VAL_SYS_CACHE 1010
#define IDC_VAL_COMMIT_TOTAL 1012
#define IDC_VAL_COMMIT_LIMIT 1015
#define IDC_VAL_COMMIT_PEAK 1017
#define IDC_VAL_KERNEL_TOTAL 1029
#define IDC_VAL_KERNEL_PAGED 1030
#define IDC_VAL_KERNEL_NONPAGED 1032
#define IDC_VAL_HANDLES 1020
#define IDC_VAL_THREADS 1024
#define IDC_VAL_PROCESSES 1027

// Installer dialog 193 and uninstaller dialog 194.
#define IDD_INSTALLER 193
#define IDD_UNINSTALLER 194
#define IDC_INST_FOLDER 1000
#define IDC_INST_LANGUAGE 1002
#define IDC_INST_DESKTOP 1011
#define IDC_INST_CHANGE 1021
#define IDC_INST_AUTOSTART 1036
#define IDC_INST_STARTMENU 1040
#define IDC_INST_ALLUSERS 1042
#define IDC_INST_PORTABLE 1046
#define IDC_INST_ADMIN 1049
#define IDC_INST_FRAME 1123
#define IDC_INST_LANG_LABEL 1125
#define IDC_INST_FOLDER_LABEL 1127
#define IDC_UNINST_FRAME 1128
#define IDC_INST_SHIELD 1129
#define IDC_INST_EULA 1131

// "Test memory..." (Program menu) and its dialog.
#define IDM_TEST_MEMORY 46200
#define IDD_MEMTEST 46201
#define IDC_MT_SIZE_LABEL 46202
#define IDC_MT_SIZE 46203
#define IDC_MT_SIZE_MAX 46204
#define IDC_MT_SET_LABEL 46205
#define IDC_MT_SET 46206
#define IDC_MT_PASSES_LABEL 46207
#define IDC_MT_PASSES 46208
#define IDC_MT_STOP_ON_ERROR 46209
#define IDC_MT_START 46210
#define IDC_MT_PAUSE 46211
#define IDC_MT_PROGRESS 46212
#define IDC_MT_STATUS 46213
#define IDC_MT_ERRORS 46214
#define IDC_MT_LIST 46215
#define IDC_MT_COPY 46216
#define IDC_MT_SAVE 46217
#define IDC_MT_CLOSE 46218
