#pragma once
// Stand-ins for the uninstall commands of the Program menu, until the
// uninstaller is built: each says so in a box and changes nothing.
class CDlgBase;

// Stand-in for 33203: the registered uninstaller, elevated.
void UninstallElevatedStandIn(CDlgBase& dlg);
// Stand-in for 33204: the registered uninstaller, with the user's rights.
void UninstallRegisteredStandIn(CDlgBase& dlg);
// Stand-in for 44993: a copy that was never installed removes itself.
void UninstallStandIn(CDlgBase& dlg);
