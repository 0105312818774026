#pragma once
// A folder path walked part by part without following links, each part held
// open without share-delete so none can be renamed and replaced by a link
// while the holder writes below it. An elevated process writing into the
// user's profile must not be sent elsewhere by a junction the user made.
#include <windows.h>

#include <string>
#include <memory>
#include <vector>

#include "framework/file_io_win.h"

class CHeldPath {
public:
    // Creates the missing folders of folder and holds every part below the
    // drive root. False when a part is a link of any kind (junction, symbolic
    // link, mount point) or cannot be opened or created; nothing is held then.
    bool Hold(const std::wstring& folder);
    // Whether file below the held folder is absent or a plain file (no link).
    bool IsPlainOrAbsent(const std::wstring& file) const;
    void Release() { parts_.clear(); }

private:
    std::vector<std::unique_ptr<CFileHandle>> parts_;
};
