#pragma once
// The installer dialog (193): language, folder and options, then the install.

// Shows the installer; returns 0 when it has ended.
int RunInstaller();
// The same with the portable option checked and a drive folder proposed.
int RunPortableInstaller();
