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
    exitElevationRefused = 1223,  // ERROR_CANCELLED, as the platform's prompt reports it
};

// The exit code of a run's outcome, and of a run refused before it started
// (Refusal::none stands for no refusal: exitInstalled).
inline int exitCodeFor(Refusal refusal) {
    switch (refusal) {
    case Refusal::none: return exitInstalled;
    case Refusal::noDiskSpace: return exitNoDiskSpace;
    case Refusal::folderNotUsable: return exitFolderNotWritable;
    case Refusal::folderOthersCanChange: return exitFolderNotWritable;
    // Never unattended, which goes on without the CAD program; a run that
    // stopped there installed nothing.
    case Refusal::cadProgramMissing: return exitFolderNotWritable;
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

