// What a run that was cut short (a crash, a power loss, a killed process)
// may have left beside the files it replaces, put right before the next run
// writes anything.
#pragma once
#include "install/installRun.h"

// For each of the seven product files: a missing target whose backup
// (backupNameOf) is there gets the backup back; a backup beside its target
// is deleted, or, while another program holds it, left to Windows to delete
// at the next restart (where the run has the rights for that); a new file
// (freshNameOf) is deleted. The new files of the two "arvex.ini", "arvex.lsp"
// and the uninstall record are deleted too. Each repair is logged. A folder
// that the shell could not supply is left alone.
void repairInterruptedRun(const InstallFolders& folders, InstallReporter& reporter);
