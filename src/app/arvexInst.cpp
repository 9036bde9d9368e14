// Entry point: decides, before any window opens, whether this process may run,
// whether it hands over to an elevated copy of itself, and with which
// privilege value the wizard runs.
#include "app/arvexInst.h"

#include <windows.h>
#include <tchar.h>

#include <cstdio>
#include <exception>

#include "app/commandLine.h"
#include "app/singleInstance.h"
#include "app/startup.h"
#include "app/unattended.h"
#include "lang/catalogue.h"
#include "lang/languageTables.h"
#include "system/ComHolders.h"
#include "system/accountControl.h"
#include "system/trace.h"
#include "system/windowsVersion.h"
#include "system/elevation.h"
#include "system/SystemLibrary.h"
#include "system/safeFiles.h"
#include "vcl/Dialogs.hpp"
#include "vcl/Forms.hpp"
#include "vcl/SysUtils.hpp"
#include "vcl/Themes.hpp"
#include "wizard/wizardForm.h"
#include "buildSettings.h"

void runSetup(int privileges, InstallReporter* logCopy) {
    traceLog(L"runSetup(): start, privileges = " + IntToStr(privileges), 0);
    // The wizard's thread is a single-threaded COM apartment for its whole
    // life, as a VCL program that uses COM is: the special-folder queries,
    // the folder dialog and the links then find it open rather than setting
    // one up and tearing it down for each call.
    ComApartment com;
    try {
        Application->Initialize();
        Application->MainFormOnTaskBar = true;
        TStyleManager::TrySetStyle(L"Smokey Quartz Kamri", true);
        createWizardForm(privileges, logCopy);
        Application->Run();
    } catch (const Exception& e) {
        Application->ShowException(e);
    } catch (...) {
        Application->ShowException(Exception(UnicodeString()));
    }
    traceLog(L"runSetup(): end", 0);
}

namespace {

// The wizard with this privilege value, once this process holds the guard
// against a second setup; false, after its box, when another one runs.
bool runGuardedSetup(int privileges, TLogFile& log) {
    TSetupGuard guard;
    if (!guard.take()) {
        MessageDlg(stringRes[msgSetupAlreadyRunning], mtError, mbOK, 0);
        return false;
    }
    log.line(L"wizard with privilege value " + IntToStr(privileges));
    LogReporter logCopy(log);
    runSetup(privileges, log.active() ? &logCopy : nullptr);
    return true;
}

// The interactive start-up as it always was; a switch only adds the log
// file, the usage box and the guard against a second setup. `handedOver`:
// this process started the elevated copy and did not wait for it (the copy
// writes on in the same log, and its exit code comes last).
int runInteractive(const CommandLine& command, TLogFile& log, ElevationOnce& elevation, bool& handedOver) {
    // First, as it always was: a watched program that runs refuses the start
    // before any switch counts.
    if (!checkRunningPrograms()) return -1;
    if (!command.bad.empty()) {
        MessageDlg(stringRes[msgUnknownSwitch] + command.bad + L"\r\n\r\n" + stringRes[msgUsage], mtError, mbOK, 0);
        return exitBadCommandLine;
    }
    if (command.help) {
        MessageDlg(stringRes[msgUsage], mtInformation, mbOK, 0);
        return 0;
    }

    traceLog(L"---------------------------------------------------------------------------\n\n", 0);
    traceLog(L"_tWinMain(): start, ParamCount() = " + IntToStr(ParamCount()), 0);
    const int versionCode = getWindowsVersionCode();
    if (runningWindowsTakesRelaunchBranch(versionCode)) {
        for (int i = 0; i < ParamCount(); ++i)
            traceLog(L"_tWinMain():_tWinMain start, ParamStr( " + IntToStr(i) + L") = " + ParamStr(i), 0);
        traceLog(command.second ? L"_tWinMain():ENV_MUTEX exists -> second run"
                                : L"_tWinMain():ENV_MUTEX does not exists -> first run",
                 0);
    }
    const StartDecision start = decideStart(command, versionCode, elevation);
    log.line(startBranchLine(start));
    if (start.relaunch) {
        traceLog(L"_tWinMain():call runElevated()", 0);
        log.line(L"elevation: administrator, starting the elevated copy");
        if (runElevated(copyExecutable(), L"", L"", L"", L"", copyParameters(command, log.path(), log.identity()))) {
            log.line(L"elevation: the elevated copy runs the wizard; this process ends with 0");
            handedOver = true;
        } else {
            traceLog(L"_tWinMain():runElevated() returned false", 0);
            traceLog(L"_tWinMain():call runSetup()", 0);
            log.line(L"elevation: the elevated copy was not started");
            if (!runGuardedSetup(start.privileges, log)) return -1;
        }
    } else {
        if (start.relaunchBranch) traceLog(L"_tWinMain():call runSetup()", 0);
        if (start.relaunchBranch && !start.elevatedCopy) log.line(L"elevation: not an administrator");
        if (!runGuardedSetup(start.privileges, log)) return -1;
    }
    traceLog(L"_tWinMain(): end", 0);
    return 0;
}

// An unattended run never ends through abort (exit code 3, "a watched
// program is running", and a runtime box nobody can close): whatever reaches
// the top is logged with its text and ends the run with its own code.
int runUnattendedCaught(const CommandLine& command, TLogFile& log, ElevationOnce& elevation) {
    try {
        return runUnattended(command, log, elevation);
    } catch (const Exception& e) {
        log.line(L"unexpected error: " + e.Message);
    } catch (const std::exception& e) {
        log.line(L"unexpected error: " + fromAnsi(e.what()));
    } catch (...) {
        log.line(L"unexpected error: an exception without a text");
    }
    return exitUnexpectedError;
}

}  // namespace

int WINAPI _tWinMain(HINSTANCE, HINSTANCE, LPTSTR, int) {
    // A ".local" beside the program redirects loads by full path too, so
    // nothing is loaded before the refusal below.
    const std::wstring redirection = dllRedirectionBeside(ownExecutablePath());
    if (redirection.empty()) restrictDllSearch();  // before anything can load a DLL by name
    // Before any folder is looked at; older Windows go without.
    enforceRedirectionTrust();
    fillStringRes();
    const CommandLine command = parseCommandLine(splitArguments(GetCommandLineW()));

    // Asked once for the whole run, by whichever needs it first.
    ElevationOnce elevation;
    // A log that cannot be written never stops the setup.
    TLogFile log;
    const UnicodeString logPath = logFilePathFor(command, elevation);
    log.start(logPath, command.second, command.logId, logRightsJudged(logPath, elevation));
    log.line(buildDescription);  // a build with stand-in product files says so first
    log.line(L"command line: " + UnicodeString(GetCommandLineW()));
    for (const UnicodeString& level : logFolderLevelsTakenOver()) log.line(stringRes[msgFolderTakenOver] + level);
    BoxLog boxes(log.active() || command.unattended ? &log : nullptr, command.unattended);
    bool handedOver = false;
    const int code = !redirection.empty() ? refuseDllRedirection(redirection, command)
                     : command.unattended   ? runUnattendedCaught(command, log, elevation)
                                            : runInteractive(command, log, elevation, handedOver);
    if (!handedOver)
        log.line(L"exit code " + IntToStr(code) +
                 (log.failed() ? L" (some lines of this log could not be written)" : L""));
    return code;
}
