#pragma once
// Loads Windows' own DLLs from the system folder only, never by bare name:
// a bare name would also find a same-named file in the program's folder or
// the current directory.
#include <windows.h>

// The DLL of that file name from the system folder (which a 32-bit process
// on 64-bit Windows sees as its own 32-bit system folder); null when it is
// not there.
HMODULE LoadSystemLibrary(const wchar_t* fileName);
