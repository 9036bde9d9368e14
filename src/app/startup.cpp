/*
 * Settles how a run begins: with which rights it installs, whether an elevated copy takes over,
 * where it logs and what that copy is told. One ElevationOnce passes through these calls: the log
 * path may ask it first, logRightsJudged reads just what is already known, and decideStart reuses
 * the answer. The unattended run then follows the StartDecision, either installing here or
 * starting copyExecutable with copyParameters, which needs the log path settled beforehand.
 */
#include "app/startup.h"

#include <windows.h>

#include "app/exitCodes.h"
#include "app/logFile.h"
#include "install/installRun.h"
#include "install/preparation.h"
#include "lang/catalogue.h"
#include "system/accessRights.h"
#include "system/SystemLibrary.h"
#include "system/accountControl.h"
#include "system/networkPath.h"
#include "system/trace.h"
#include "vcl/Dialogs.hpp"
#include "vcl/SysUtils.hpp"

namespace {

// Keeps the switch as typed up to its "=": "/Dir=X:\Arvex" with "\\srv\cad\Arvex" gives
// "/Dir=\\srv\cad\Arvex". The argument must contain "=", or its name would be lost; callers ensure
// this by passing only switches with a value.
UnicodeString withValue(const UnicodeString& argument, const UnicodeString& value) {
    return argument.substr(0, argument.find(L'=') + 1) + value;
}

// The switches of the copy's argument line, each after a blank.
UnicodeString copySwitches(const CommandLine& command, const UnicodeString& logPath,
                           const UnicodeString& logIdentity) {
    UnicodeString params;
    bool hasLog = false;
    for (const UnicodeString& argument : command.switches) {
        const UnicodeString name = switchName(argument);
        const UnicodeString value = argument.find(L'=') == UnicodeString::npos
                                        ? UnicodeString()
                                        : argument.substr(argument.find(L'=') + 1);
        // Only this process knows which file it made.
        if (name == L"logid") continue;
        UnicodeString carried = argument;
        // The elevated copy does not see the user's mapped drives.
        if (name == L"dir" && !value.empty()) carried = withValue(argument, universalPath(fullInstallField(value)));
        // A relative path is resolved here, while this process's current folder still applies; the
        // copy would resolve it against another one.
        if (name == L"cad" && !value.empty()) carried = withValue(argument, universalPath(ExpandFileName(value)));
        if (name == L"log" && !value.empty()) {
            carried = withValue(argument, universalPath(logPath));
            hasLog = true;
        }
        params += L" " + quoteArgument(carried);
    }
    // Without this an elevated copy would settle its own default, and one unattended run would log
    // to two files.
    if (!hasLog && !logPath.empty()) params += L" " + quoteArgument(L"/LOG=" + universalPath(logPath));
    if (!logIdentity.empty() && !logPath.empty()) params += L" /LOGID=" + logIdentity;
    return params;
}

// The wizard's first run traces its probe around the question.
const Elevation& tracedAnswer(ElevationOnce& elevation) {
    traceLog(L"_tWinMain():call GetProcessElevation()", 0);
    const Elevation& e = elevation.answer();
    traceLog(e.administrator ? L"_tWinMain():GetProcessElevation() returned true"
                             : L"_tWinMain():GetProcessElevation() returned false",
             0);
    return e;
}

}  // namespace

const Elevation& ElevationOnce::answer() {
    if (!asked_) {
        // The flag is set after the probe returns, so a probe that throws is asked again next
        // time.
        answer_ = probe_();
        asked_ = true;
    }
    return answer_;
}

bool currentUserFolderNeedsNoAdministrator(const CommandLine& command) {
    // Must yield the same field as installUnattended with privilege value 0, so that the folder
    // judged here is the one installed into.
    const UnicodeString field = command.hasDir ? command.dir : wizardDefaultInstallField(0);
    return processMayMakeFolder(installFolderFor(fullInstallField(field)));
}

StartDecision decideStart(const CommandLine& command, int versionCode, ElevationOnce& elevation,
                          bool (*unelevatedMayInstall)(const CommandLine&)) {
    StartDecision d;
    d.versionCode = versionCode;
    d.relaunchBranch = runningWindowsTakesRelaunchBranch(versionCode);
    d.elevatedCopy = d.relaunchBranch && command.second;
    if (d.elevatedCopy) {
        d.privileges = 1;
        return d;
    }
    d.elevation = !command.unattended && d.relaunchBranch ? tracedAnswer(elevation) : elevation.answer();
    d.relaunch = d.relaunchBranch && d.elevation.administrator && (!command.unattended || d.elevation.limited);
    // The folder is checked last, and just for a /CURRENTUSER run that would otherwise start the
    // copy.
    if (d.relaunch && command.unattended && command.allUsers == 0 && unelevatedMayInstall(command)) {
        d.relaunch = false;
        d.currentUserHere = true;
        return d;  // privilege value 0: the limited token's own
    }
    // A limited administrator about to relaunch gets 0, so if the copy cannot start, this process
    // installs without administrator rights.
    d.privileges = d.elevation.administrator && !d.relaunch ? 1 : 0;
    return d;
}

// Names the branch, not the token: an already elevated process that is not the copy also reads
// "first run".
UnicodeString startBranchLine(const StartDecision& start) {
    return L"Windows version code " + IntToStr(start.versionCode) +
           (!start.relaunchBranch ? L": versions before user account control"
            : start.elevatedCopy  ? L": elevated copy (second)"
                                  : L": first run");
}

UnicodeString logFilePathFor(const CommandLine& command, ElevationOnce& elevation) {
    if (command.hasLog) return ExpandFileName(command.logFile);
    if (!command.unattended) return UnicodeString();
    // With administrator rights (elevated, or as SYSTEM) never a temp folder
    // that other users write: a folder that only administrators may write,
    // or no log at all.
    if (elevation.answer().inForce()) {
        // The name is appended directly, so the folder has to end in its own delimiter.
        const UnicodeString folder = administratorsLogFolder();
        return folder.empty() ? UnicodeString() : folder + L"arvexInst.log";
    }
    wchar_t temp[MAX_PATH + 1] = {};
    DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    // GetTempPathW returns 0 on failure and the needed size when the buffer is too small. The
    // buffer holds 261 characters, so 260 is the longest usable result; otherwise the log goes to
    // C:\.
    UnicodeString folder = n > 0 && n <= MAX_PATH ? UnicodeString(temp, n) : UnicodeString();
    return IncludeTrailingPathDelimiter(folder.empty() ? UnicodeString(L"C:\\") : folder) + L"arvexInst.log";
}

bool logRightsJudged(const UnicodeString& logPath, const ElevationOnce& elevation) {
    if (logPath.empty()) return false;
    if (const Elevation* known = elevation.known()) return known->inForce();
    return elevationApi.isUserAnAdmin() != FALSE;
}

UnicodeString copyParameters(const CommandLine& command, const UnicodeString& logPath,
                             const UnicodeString& logIdentity) {
    // No blank is needed after the first word, because copySwitches puts one before each switch,
    // as in "second /LOG=...".
    return (command.unattended ? L"second" : L"environ") + copySwitches(command, logPath, logIdentity);
}

UnicodeString copyExecutable() { return universalPath(ownExecutablePath()); }

// Reports and picks the code; ending the run is left to the caller.
int refuseDllRedirection(const std::wstring& redirection, const CommandLine& command) {
    MessageDlg(stringRes[msgDllRedirection] + UnicodeString(redirection.c_str()), mtError, mbOK, 0);
    return command.unattended ? exitDllRedirection : -1;
}
