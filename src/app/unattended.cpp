#include "app/unattended.h"

#include <windows.h>

#include "app/runningPrograms.h"
#include "app/singleInstance.h"
#include "app/startup.h"
#include "install/iniSectionWriter.h"
#include "lang/catalogue.h"
#include "system/ComHolders.h"
#include "system/startProgram.h"
#include "system/elevation.h"
#include "system/accessRights.h"
#include "system/accountControl.h"
#include "system/desktopShell.h"
#include "system/networkPath.h"
#include "system/windowsVersion.h"
#include "vcl/Dialogs.hpp"
#include "vcl/SysUtils.hpp"

namespace {

int logBox(TLogFile* boxLog, bool boxAnswer, const UnicodeString& message, TMsgDlgType type,
           TMsgDlgButtons buttons) {
    if (!boxAnswer) {
        if (boxLog) boxLog->box(type, message);
        return 0;
    }
    const bool yes = (buttons & mbYes) != 0;
    if (boxLog) boxLog->box(type, message, yes ? L"Yes" : L"");
    return yes ? mrYes : mrOk;
}

// /ALLUSERS asked for what this run cannot do: it installs nothing rather
// than install for the current user only.
int allUsersNotPossible(const UnicodeString& why, TLogFile& log) {
    log.line(L"elevation: " + why + L"; /ALLUSERS needs administrator rights: nothing is installed");
    return exitAllUsersNotPossible;
}

// The wizard shows the registry layer's error box for a registration that
// is not text; without anyone to read a box, it counts as none, and `note`
// gets the log's line about it.
UnicodeString registeredCadProgramOrNone(UnicodeString& note) {
    try {
        return registeredCadProgram();
    } catch (const ERegistryException& e) {
        note = L"CAD program registration is not text (" + e.Message + L"): taken as not registered";
        return UnicodeString();
    }
}

// The unattended side of the preparation: each step logged where the wizard
// would show or ask something, and every question answered so that the run
// goes on.
class UnattendedPreparation : public PreparationHook {
public:
    // `registrationNote`: registeredCadProgramOrNone's line, if any, told
    // with the run's other settings after the free-space check.
    UnattendedPreparation(TLogFile& log, const UnicodeString& registrationNote)
        : log_(log), registrationNote_(registrationNote) {}

    void spaceChecked(const InstallRequest& request, const InstallFolders& folders) override {
        if (!registrationNote_.empty()) log_.line(registrationNote_);
        log_.line(L"install into: " + request.parentFolder + L" -> " + folders.installDir);
        log_.line(L"CAD program: " + request.cadPath);
        log_.line(UnicodeString(L"options: ") + (folders.allUsers ? L"all users" : L"current user") +
                  (request.desktopIcon ? L", desktop icon" : L", no desktop icon") +
                  (request.startMenuItems ? L", start menu items" : L", no start menu items") +
                  (request.startAfterInstall ? L", launch" : L""));
        if (request.allUsersAsked && !folders.allUsers)
            log_.line(L"all users needs administrator rights: installing for the current user");
    }
    bool goOnWithoutCadProgram() override {
        log_.box(mtError, stringRes[msgCadProgramNotFound], L"Yes (unattended: go on)");
        return true;
    }
    void cadProgramChecked(const InstallFolders& folders) override {
        if (FileExists(folders.installDir + productName + L".exe"))
            log_.line(L"an existing installation is replaced (unattended: go on)");
    }

private:
    TLogFile& log_;
    const UnicodeString registrationNote_;
};

}  // namespace

BoxLog::BoxLog(TLogFile* log, bool answer) {
    if (log || answer)
        messageDlgHook = [log, answer](const UnicodeString& message, TMsgDlgType type, TMsgDlgButtons buttons) {
            return logBox(log, answer, message, type, buttons);
        };
}

BoxLog::~BoxLog() { messageDlgHook = nullptr; }

int installUnattended(const CommandLine& command, int privileges, TLogFile& log) {
    TSetupGuard guard;
    if (!guard.take()) {
        log.box(mtError, stringRes[msgSetupAlreadyRunning]);
        return exitAlreadyRunning;
    }
    log.line(L"privilege value " + IntToStr(privileges));
    // With administrator rights as another account than the desktop's user,
    // "the current user" would be that other account: all users only. Only
    // /CURRENTUSER asks for anything else (with administrator rights every
    // other run installs for all users), so only it is checked: finding the
    // desktop's shell may start Explorer's window list where no window runs.
    if (privileges == 1 && command.allUsers == 0 && desktopUserIsAnotherAccount()) {
        log.box(mtError, stringRes[msgAllUsersOnly]);
        log.line(L"/CURRENTUSER: this process runs as another account than the desktop's user: nothing is installed");
        return exitCurrentUserNotPossible;
    }
    // Every special-folder query and every link enters and leaves COM on its
    // own; with this apartment held for the run they find it open instead of
    // setting one up and tearing it down each time.
    ComApartment com;

    const UnicodeString field = command.hasDir ? command.dir : wizardDefaultInstallField(privileges);
    UnicodeString registrationNote;
    InstallRequest request;
    request.parentFolder = fullInstallField(field);
    request.cadPath = command.hasCad ? command.cad : registeredCadProgramOrNone(registrationNote);
    // The wizard offers the all-users box only with administrator rights.
    request.allUsersAsked = command.allUsers == -1 ? privileges == 1 : command.allUsers == 1;
    request.desktopIcon = !command.noDesktopIcon;
    request.startMenuItems = !command.noStartMenu;
    request.startAfterInstall = command.launch;
    request.privileges = privileges;
    UnattendedPreparation steps(log, registrationNote);
    const PreparedRun run = prepareRun(field, request, steps);
    if (run.refusal != Refusal::none) {
        log.box(mtError, refusalText(run));
        return exitCodeFor(run.refusal);
    }

    InstallOutcome outcome;
    {
        LogReporter reporter(log);
        outcome = runInstallationInto(run.folders, request, reporter);
    }
    if (rightsLikelyCause(outcome)) log.box(mtError, notInstalledText(outcome));
    const int code = exitCodeFor(outcome.result);
    if (command.launch && outcome.payloadInstalled) {
        const UnicodeString product = outcome.installDir + productName + L".exe";
        // The installation's code stands; the failed start is logged.
        if (userStartRoute() == UserStart::none) {
            log.line(L"not starting " + product + L": no desktop shell to start it as the user (SYSTEM, or no Explorer)");
        } else {
            log.line(L"starting " + product);
            if (startUserProgram(product) != UserStartResult::started)
                log.box(mtError, stringRes[msgProductNotStarted]);
        }
    }
    return code;
}

int runUnattended(const CommandLine& command, TLogFile& log, ElevationOnce& elevation) {
    if (!command.bad.empty()) {
        log.line(stringRes[msgUnknownSwitch] + command.bad);
        log.line(stringRes[msgUsage]);
        return exitBadCommandLine;
    }
    if (command.help) {
        log.line(stringRes[msgUsage]);
        return exitInstalled;
    }
    const std::wstring running = runningWatchedProgram();
    if (!running.empty()) {
        log.box(mtError, stringRes[msgProgramRunningBefore] + running + stringRes[msgProgramRunningAfter]);
        return exitProgramRunning;
    }

    const StartDecision start = decideStart(command, getWindowsVersionCode(), elevation);
    log.line(startBranchLine(start));
    if (start.elevatedCopy) {
        log.line(L"elevation: this is the elevated copy");
        return installUnattended(command, start.privileges, log);
    }
    if (!start.elevation.administrator) {
        if (command.allUsers == 1) return allUsersNotPossible(L"not an administrator", log);
        log.line(L"elevation: not an administrator, installing for the current user");
        return installUnattended(command, start.privileges, log);
    }
    if (start.currentUserHere) {
        log.line(L"elevation: limited administrator token, /CURRENTUSER into a folder that it may make: "
                 L"installing in this process, without the elevated copy");
        return installUnattended(command, start.privileges, log);
    }
    if (!start.relaunch) {
        log.line(L"elevation: already elevated, installing at once");
        return installUnattended(command, start.privileges, log);
    }
    const UnicodeString params = copyParameters(command, log.path(), log.identity());
    log.line(L"elevation: limited administrator token, starting the elevated copy and waiting for it: " + params);
    DWORD copyCode = 0;
    switch (runElevatedAndWait(copyExecutable(), params, &copyCode)) {
    case ElevatedRun::finished:
        log.line(L"elevation: the elevated copy ended with " + IntToStr(static_cast<int>(copyCode)));
        return static_cast<int>(copyCode);
    case ElevatedRun::refused:
        if (command.allUsers == 1) return allUsersNotPossible(L"the user refused the elevation", log);
        log.line(L"elevation: the user refused the elevation");
        return exitElevationRefused;
    case ElevatedRun::failed:
        break;
    }
    if (command.allUsers == 1) return allUsersNotPossible(L"the elevated copy could not be started", log);
    log.line(L"elevation: the elevated copy could not be started, installing for the current user");
    return installUnattended(command, 0, log);
}
