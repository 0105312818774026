#pragma once
// Where the menu icons go: the command bar keeps one icon per command and
// draws it beside the command's menu item. The icon loader only needs this.
#include <windows.h>
#include <commctrl.h>

class IMenuIconSink {
public:
    virtual ~IMenuIconSink() = default;
    // Enters a copy of the icon for the command (the caller keeps its icon);
    // returns the command id, 0 when nothing was entered. Called from the
    // icon-loader thread while the GUI thread may read the table.
    virtual UINT AddIcon(HICON icon, UINT commandId) = 0;
};

// Fills the sink with the icons of the menus' commands: the system shell's
// icons, Notepad's and WordPad's own, the program's icon and image 0 of the
// caption toolbar's images (may be null).
void LoadMenuIconTable(IMenuIconSink& sink, HIMAGELIST captionImages);
