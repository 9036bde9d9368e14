// The start-up decision of both modes, the wizard's and the unattended run's:
// the elevation probe, asked once per run; whether this process hands over to
// an elevated copy of itself and with which privilege value it installs; the
// log file's path and whether its folder is judged; the copy's argument line.
#pragma once
#include <string>

#include "app/commandLine.h"
#include "system/elevation.h"
#include "vcl/System.hpp"

// The elevation probe of one run: asked when its answer is first needed
// (the unattended log's path, else the start decision), never again; every
// later question gets that answer.
class ElevationOnce {
public:
    explicit ElevationOnce(Elevation (*probe)() = probeElevation) : probe_(probe) {}
    const Elevation& answer();
    // The answer when the probe was asked already, else null.
    const Elevation* known() const { return asked_ ? &answer_ : nullptr; }

private:
    Elevation (*probe_)();
    Elevation answer_;
    bool asked_ = false;
};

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
// relaunch then fails). `elevation` is asked unless this is the copy; the
// wizard's first run on the relaunch branch traces that question
// ("_tWinMain():call GetProcessElevation()" and its answer), as it always did.
StartDecision decideStart(const CommandLine& command, int versionCode, ElevationOnce& elevation,
                          bool (*unelevatedMayInstall)(const CommandLine&) = currentUserFolderNeedsNoAdministrator);

// "Windows version code <n>: " and the branch, as the log's start-up line.
UnicodeString startBranchLine(const StartDecision& start);

// The log file that /LOG names, as a full path; unattended without /LOG,
// arvexInst.log in administratorsLogFolder() with administrator rights in
// force (an elevated token, SYSTEM, or an administrator without user account
// control; the empty text when that folder cannot be had), else
// %TEMP%\arvexInst.log; empty for an interactive run without /LOG. Only the
// unattended default asks `elevation`.
UnicodeString logFilePathFor(const CommandLine& command, ElevationOnce& elevation);

// Whether the folder of the log at `logPath` is judged as the installation
// folder is (TLogFile::start's `judgeRights`): with administrator rights in
// force. The probe's answer where the log's path asked for it; else the
// platform's answer to that same question (IsUserAnAdmin), without the
// probe: it is decided before the log exists, and the wizard's start-up
// traces its probe after the log's first lines.
bool logRightsJudged(const UnicodeString& logPath, const ElevationOnce& elevation);

// What the elevated copy's start is handed, for both modes: every switch as
// given, each quoted as one argument, except that /DIR, /CAD and /LOG carry
// full paths by their network names (the copy runs in the program's own
// folder and does not see the user's mapped drives) and /LOG is added with
// `logPath` when it was not given. /LOGID is never carried as given: with
// `logIdentity` (the identity of the log file that this process made) it is
// added last, and the copy writes on in that file only. Unattended these
// follow "second", the whole line for runElevatedAndWait; for the wizard's
// copy they follow "environ", the last of runElevated's five words, so that
// its line stays "second paramStr version user environ" and the switches.
UnicodeString copyParameters(const CommandLine& command, const UnicodeString& logPath,
                             const UnicodeString& logIdentity = UnicodeString());

// The program's own executable as the elevated copy is started from it: its
// module path (never the command line's first word), by its network name
// where it lies on a mapped drive.
UnicodeString copyExecutable();

// The refusal when a ".local" folder or file (`redirection`) lies beside the
// program: the box (unattended only its text in the log), then the exit code,
// -1 interactively.
int refuseDllRedirection(const std::wstring& redirection, const CommandLine& command);
