#pragma once
// Finding, raising and ending a running instance through the registered
// activation message.
#include <windows.h>

// Command that brings the main window to the front.
inline constexpr WORD kBringToFrontCommand = 32921;

// Asks every top-level window in turn (5 s each at most); stops at the first
// that answers with `message`. True when one did.
bool ActivateRunningInstance(UINT message);

// Asks every top-level window (1 s each at most) and tells each one that
// answers with `message` to end its process. Returns how many were told.
int EndAllRunningInstances(UINT message);

// Answer to App().ActivationMessage for any window procedure: quits when both
// parameters carry the message (returns 1); otherwise shows the window without
// activating it, posts itself the bring-to-front command and returns the message.
LRESULT HandleActivationMessage(HWND hwnd, WPARAM wParam, LPARAM lParam);

// Lets the activation message through the message filter of an elevated
// process (UIPI), so that a second start without administrator rights can
// still raise it. True when the system accepted the change.
bool AllowActivationThroughUipi(HWND hwnd, UINT message);
