// What a run that was cut short (a crash, a power loss, a killed process)
// may have left beside the files it replaces, put right before the next run
// writes anything.
#pragma once
#include "install/installRun.h"

// For each of the seven product files: a missing target whose backup is
// there gets the backup back; a backup beside its target is deleted, or,
// while another program holds it, left to Windows to delete at the next
// restart (where the run has the rights for that and only administrators
// can change the folder: restartDeletionSafe); a new file is deleted. The new
// files of the two "arvex.ini", "arvex.lsp" and the uninstall record are
// deleted too. Backups and new files are found by the names that an earlier
// release gave them (fixedBackupNameOf, fixedFreshNameOf) and by the form of
// this release's names, whatever their digits (sideFilesLeft). Each repair is
// logged. A folder that the shell could not supply is left alone.
void repairInterruptedRun(const InstallFolders& folders, InstallReporter& reporter);
