// The exit codes of the setup program, and the code of each way a run ends.
#pragma once
#include "install/installRun.h"
#include "install/preparation.h"

// Exit codes of an unattended run; an interactive one keeps 0 and -1.
enum TExitCode : int {
    exitInstalled = 0,
    exitInstalledWithErrors = 1,
    exitBadCommandLine = 2,
    exitProgramRunning = 3,
    exitNoDiskSpace = 4,
    exitSetupFileDamaged = 5,
    exitFolderNotWritable = 6,
    exitRolledBack = 7,
    exitAlreadyRunning = 8,
    exitAllUsersNotPossible = 9,  // /ALLUSERS without administrator rights, or their elevation failed
    exitUnexpectedError = 10,  // an exception reached the top; its text is in the log
    exitDllRedirection = 11,      // "arvexInst.exe.local" beside the program
    exitCurrentUserNotPossible = 12,  // /CURRENTUSER as another account than the desktop's user
    exitUserCancelled = 1223,  // ERROR_CANCELLED: the user chose not to go on
    exitElevationRefused = exitUserCancelled,  // the user declined the elevation prompt, as the platform reports it
};

// The exit code of a run's outcome, and of a run refused before it started
// (Refusal::none stands for no refusal: exitInstalled).
inline int exitCodeFor(Refusal refusal) {
    switch (refusal) {
    case Refusal::none: return exitInstalled;
    case Refusal::noDiskSpace: return exitNoDiskSpace;
    case Refusal::folderNotUsable: return exitFolderNotWritable;
    case Refusal::folderOthersCanChange: return exitFolderNotWritable;
    // Only the wizard refuses so, when the user answers No to going on
    // without the CAD program (unattended goes on), and an interactive run
    // ends with 0 or -1: never seen as a process's exit code.
    case Refusal::cadProgramMissing: return exitUserCancelled;
    }
    return exitFolderNotWritable;
}

inline int exitCodeFor(InstallResult result) {
    switch (result) {
    case InstallResult::installed: return exitInstalled;
    case InstallResult::installedWithErrors: return exitInstalledWithErrors;
    case InstallResult::setupFileDamaged: return exitSetupFileDamaged;
    case InstallResult::folderNotWritable: return exitFolderNotWritable;
    case InstallResult::rolledBack: return exitRolledBack;
    }
    return exitInstalledWithErrors;
}

