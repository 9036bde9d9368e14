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
#include "app/unattended.h"
#include "lang/catalogue.h"
#include "lang/languageTables.h"
#include "system/ComHolders.h"
#include "system/accountControl.h"
#include "system/trace.h"
#include "system/windowsVersion.h"
#include "system/elevation.h"
#include "system/SystemLibrary.h"
#include "system/networkPath.h"
#include "vcl/Dialogs.hpp"
#include "vcl/Forms.hpp"
#include "vcl/SysUtils.hpp"
#include "vcl/Themes.hpp"
#include "wizard/mainDlg.h"
#include "buildSettings.h"

namespace {

UnicodeString formatInt(int value) {
    wchar_t buf[16];
    _snwprintf(buf, 16, L"%i", value);  // the C runtime's, not MinGW's larger printf
    return buf;
}

bool probeSaysAdministrator() {
    int elevationType = 3;  // TokenElevationTypeLimited
    int isAdmin = 0;
    int result = GetProcessElevation(&elevationType, &isAdmin);
    return result != 0 && isAdmin != 0;
}

}  // namespace

void runSetup(int privileges) {
    traceLog(L"runSetup(): start, privileges = " + formatInt(privileges), 0);
    // The wizard's thread is a single-threaded COM apartment for its whole
    // life, as a VCL program that uses COM is: the special-folder queries,
    // the folder dialog and the links then find it open rather than setting
    // one up and tearing it down for each call.
    ComApartment com;
    try {
        Application->Initialize();
        Application->MainFormOnTaskBar = true;
        TStyleManager::TrySetStyle(L"Smokey Quartz Kamri", true);
        Application->CreateForm(mainDlg);
        mainDlg->privileges = privileges;
        Application->Run();
    } catch (const Exception& e) {
        Application->ShowException(e);
    } catch (...) {
        try {
            throw Exception(UnicodeString());
        } catch (const Exception& e) {
            Application->ShowException(e);
        }
    }
    traceLog(L"runSetup(): end", 0);
}

namespace {

// The interactive first run handed over to its elevated copy and did not
// wait: the copy writes on in the same log, and its exit code comes last.
bool handedOver = false;

// The wizard with this privilege value, once this process holds the guard
// against a second setup; false, after its box, when another one runs.
bool runGuardedSetup(int privileges, TLogFile& log) {
    TSetupGuard guard;
    if (!guard.take()) {
        MessageDlg(stringRes[msgSetupAlreadyRunning], mtError, mbOK, 0);
        return false;
    }
    log.line(L"wizard with privilege value " + formatInt(privileges));
    LogReporter logCopy(log);
    if (log.active()) wizardLogCopy = &logCopy;
    runSetup(privileges);
    wizardLogCopy = nullptr;
    return true;
}

// The interactive start-up as it always was; a switch only adds the log
// file, the usage box and the guard against a second setup.
int runInteractive(const CommandLine& command, TLogFile& log) {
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
    traceLog(L"_tWinMain(): start, ParamCount() = " + formatInt(ParamCount()), 0);
    int versionCode = getWindowsVersionCode();
    if (!runningWindowsTakesRelaunchBranch(versionCode)) {
        log.line(L"Windows version code " + formatInt(versionCode) + L": versions before user account control");
        if (!runGuardedSetup(probeSaysAdministrator() ? 1 : 0, log)) return -1;
    } else {
        for (int i = 0; i < ParamCount(); ++i)
            traceLog(L"_tWinMain():_tWinMain start, ParamStr( " + formatInt(i) + L") = " + ParamStr(i), 0);
        if (ParamCount() >= 1 && LowerCase(ParamStr(1)) == L"second") {
            log.line(L"Windows version code " + formatInt(versionCode) + L": elevated copy (second)");
            traceLog(L"_tWinMain():ENV_MUTEX exists -> second run", 0);
            traceLog(L"_tWinMain():call runSetup()", 0);
            if (!runGuardedSetup(1, log)) return -1;
        } else {
            log.line(L"Windows version code " + formatInt(versionCode) + L": first run");
            traceLog(L"_tWinMain():ENV_MUTEX does not exists -> first run", 0);
            traceLog(L"_tWinMain():call GetProcessElevation()", 0);
            if (probeSaysAdministrator()) {
                traceLog(L"_tWinMain():GetProcessElevation() returned true", 0);
                traceLog(L"_tWinMain():call runElevated()", 0);
                // Without switches the copy's argument line is the five
                // default words; switches (the log file) follow them.
                UnicodeString switches;
                if (!command.switches.empty()) {
                    switches = copyParameters(command, log.path());
                    switches = L"environ" + switches.substr(6);  // "second" is the first word already
                }
                log.line(L"elevation: administrator, starting the elevated copy");
                // By its network name where it lies on a mapped drive: the
                // elevated copy does not see the user's drive letters.
                if (!runElevated(universalPath(Application->ExeName()), L"", L"", L"", L"", switches)) {
                    traceLog(L"_tWinMain():runElevated() returned false", 0);
                    traceLog(L"_tWinMain():call runSetup()", 0);
                    log.line(L"elevation: the elevated copy was not started");
                    if (!runGuardedSetup(0, log)) return -1;
                } else {
                    log.line(L"elevation: the elevated copy runs the wizard; this process ends with 0");
                    handedOver = true;
                }
            } else {
                traceLog(L"_tWinMain():GetProcessElevation() returned false", 0);
                traceLog(L"_tWinMain():call runSetup()", 0);
                log.line(L"elevation: not an administrator");
                if (!runGuardedSetup(0, log)) return -1;
            }
        }
    }
    traceLog(L"_tWinMain(): end", 0);
    return 0;
}

// An unattended run never ends through abort (exit code 3, "a watched
// program is running", and a runtime box nobody can close): whatever reaches
// the top is logged with its text and ends the run with its own code.
int runUnattendedCaught(const CommandLine& command, TLogFile& log) {
    try {
        return runUnattended(command, log);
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
    fillStringRes();
    const CommandLine command = parseCommandLine(splitArguments(GetCommandLineW()));

    // A log that cannot be written never stops the setup.
    TLogFile log;
    log.start(logFilePathFor(command), command.second);
    log.line(buildDescription);  // a build with stand-in product files says so first
    log.line(L"command line: " + UnicodeString(GetCommandLineW()));
    if (log.active() || command.unattended) logMessageBoxes(&log, command.unattended);
    const int code = !redirection.empty() ? refuseDllRedirection(redirection, command)
                     : command.unattended   ? runUnattendedCaught(command, log)
                                            : runInteractive(command, log);
    if (!handedOver)
        log.line(L"exit code " + formatInt(code) +
                 (log.failed() ? L" (some lines of this log could not be written)" : L""));
    return code;
}
