// The start-up decision of both modes, the wizard's and the unattended run's:
// the elevation probe, whether this process hands over to an elevated copy
// of itself and with which privilege value it installs, the log file's path,
// and the copy's argument line.
#pragma once
#include <string>

#include "app/commandLine.h"
#include "system/elevation.h"
#include "vcl/System.hpp"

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

// The refusal when a ".local" folder or file (`redirection`) lies beside the
// program: the box (unattended only its text in the log), then the exit code,
// -1 interactively.
int refuseDllRedirection(const std::wstring& redirection, const CommandLine& command);
