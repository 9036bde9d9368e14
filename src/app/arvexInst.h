// The program's entry unit.
#pragma once

// Runs the wizard with the privilege value (0 or 1) until its form closes.
void runSetup(int privileges);

// False, after its error box, while the add-on, its uninstaller or the CAD
// program is running.
bool checkRunningPrograms();
