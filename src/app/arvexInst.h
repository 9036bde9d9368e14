// The program's entry unit.
#pragma once

class InstallReporter;

// Runs the wizard with the privilege value (0 or 1) until its form closes;
// the lines of its log pane also go to `logCopy` where there is one.
void runSetup(int privileges, InstallReporter* logCopy = nullptr);

// False, after its error box, while the add-on, its uninstaller or the CAD
// program is running.
bool checkRunningPrograms();
