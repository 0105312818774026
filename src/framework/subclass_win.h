// Window subclasses whose chain lives in this process. The common controls'
// own subclassing keeps its chain in a window property, and each message then
// reads that property once per link; under Wine every read is a round trip to
// the server, which the main window paid several times for each figure it
// showed. The procedures have the common controls' signature, so a chain
// behaves the same: the newest subclass sees a message first, each passes it
// on with CallNextSubclass, and the chain ends with the window's own procedure.
#pragma once

#include <windows.h>
#include <commctrl.h>

// Adds proc (or, when proc and id are already there, updates its data).
bool AddSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR data);
// Removes proc; safe from inside proc itself. False when it was not there.
bool RemoveSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR id);
// From inside a subclass procedure: the next one in the chain, or the
// window's own procedure after the last.
LRESULT CallNextSubclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
