// The setup program's start-up with command-line switches: the unattended
// installation (no window, no box, a log file and an exit code) and the
// pieces the interactive start-up shares with it.
#pragma once
#include "app/commandLine.h"
#include "app/logFile.h"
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
int exitCodeFor(InstallResult result);
int exitCodeFor(Refusal refusal);

// What the elevation probe (GetProcessElevation) says about this process.
struct Elevation {
    bool administrator = false;
    bool limited = false;  // a limited token whose linked token is an administrator's
};
Elevation probeElevation();

// True when this process's token may make and write the installation folder
// of an unattended current-user run (/DIR, else the wizard's default for a
// user without administrator rights): processMayMakeFolder.
bool currentUserFolderNeedsNoAdministrator(const CommandLine& command);

// How this process starts, for the wizard and the unattended run alike.
struct StartDecision {
    int versionCode = 0;
    bool relaunchBranch = false;  // a Windows with user account control (runningWindowsTakesRelaunchBranch)
    bool elevatedCopy = false;    // that branch and the first word "second": the copy, not probed
    Elevation elevation;          // the probe's answer (not asked for the elevated copy)
    bool relaunch = false;        // start the elevated copy
    // Unattended /CURRENTUSER from a limited token into an installation
    // folder that this token may make: installed here, without the copy.
    bool currentUserHere = false;
    int privileges = 0;           // the privilege value when this process installs itself
};

// Decides probe, relaunch and privilege value. Interactively every
// administrator on the relaunch branch hands over to the elevated copy, as it
// always did; unattended only a limited token does (an elevated one installs
// at once), and not for /CURRENTUSER where `unelevatedMayInstall` says that
// this token may make the installation folder (the copy could run as
// another account, whose folders are not the user's). The copy, the
// elevated and the pre-UAC administrator get 1, all others 0 (also when the
// relaunch then fails). `probe` is asked at most once.
StartDecision decideStart(const CommandLine& command, int versionCode, Elevation (*probe)() = probeElevation,
                          bool (*unelevatedMayInstall)(const CommandLine&) = currentUserFolderNeedsNoAdministrator);

// "Windows version code <n>: " and the branch, as the log's start-up line.
UnicodeString startBranchLine(const StartDecision& start);

// The log file that /LOG names, as a full path; unattended without /LOG,
// arvexInst.log in administratorsLogFolder() with administrator rights (an
// elevated token, SYSTEM, or an administrator without user account control;
// the empty text when that folder cannot be had), else %TEMP%\arvexInst.log;
// empty for an interactive run without /LOG.
UnicodeString logFilePathFor(const CommandLine& command);

// The switches of the elevated copy's argument line, each after a blank:
// every switch as given, each quoted as one argument, except that /DIR, /CAD
// and /LOG carry full paths (the copy runs in the program's own folder) and
// /LOG is added with `logPath` when it was not given. /LOGID is never carried
// as given: with `logIdentity` (the identity of the log file that this
// process made) it is added last, and the copy writes on in that file only.
UnicodeString copySwitches(const CommandLine& command, const UnicodeString& logPath,
                           const UnicodeString& logIdentity = UnicodeString());
// The elevated copy's argument line: "second", then copySwitches.
UnicodeString copyParameters(const CommandLine& command, const UnicodeString& logPath,
                             const UnicodeString& logIdentity = UnicodeString());

// The whole unattended process from the running-program guard on: decides
// the privilege value (elevated copy, already elevated, limited token with
// its relaunch, or no administrator), installs and returns the exit code.
// Nothing opens a window or a box; everything goes to `log`.
int runUnattended(const CommandLine& command, TLogFile& log);

// The installation itself with the privilege value decided: the guard of a
// second setup, the wizard's checks with their safe answers, the run.
int installUnattended(const CommandLine& command, int privileges, TLogFile& log);

// The refusal when a ".local" folder or file (`redirection`) lies beside the
// program: the box (unattended only its text in the log), then the exit code,
// -1 interactively.
int refuseDllRedirection(const std::wstring& redirection, const CommandLine& command);

// While it lives, every box text goes to `log` (a log file is written); with
// `answer` the box does not open and gets the unattended answer: Yes where
// it asks, else OK. Without either, boxes open as always.
class BoxLog {
public:
    BoxLog(TLogFile* log, bool answer);
    ~BoxLog();
    BoxLog(const BoxLog&) = delete;
    BoxLog& operator=(const BoxLog&) = delete;
};
