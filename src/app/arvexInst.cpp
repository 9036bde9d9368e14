// Entry point: decides, before any window opens, whether this process may run,
// whether it hands over to an elevated copy of itself, and with which
// privilege value the wizard runs.
#include "app/arvexInst.h"

#include <windows.h>
#include <tchar.h>

#include <cstdio>
#include <exception>

#include "lang/languageTables.h"
#include "system/accountControl.h"
#include "system/Helper.h"
#include "system/windowsVersion.h"
#include "system/Runelevated.h"
#include "system/SystemLibrary.h"
#include "vcl/Forms.hpp"
#include "vcl/SysUtils.hpp"
#include "vcl/Themes.hpp"
#include "wizard/mainDlgSrc.h"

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

int WINAPI _tWinMain(HINSTANCE, HINSTANCE, LPTSTR, int) {
    restrictDllSearch();  // before anything can load a DLL by name
    fillStringRes();
    if (!checkRunningPrograms()) return -1;

    traceLog(L"---------------------------------------------------------------------------\n\n", 0);
    traceLog(L"_tWinMain(): start, ParamCount() = " + formatInt(ParamCount()), 0);
    int versionCode = getWindowsVersionCode();
    if (!runningWindowsTakesRelaunchBranch(versionCode)) {
        runSetup(probeSaysAdministrator() ? 1 : 0);
    } else {
        for (int i = 0; i < ParamCount(); ++i)
            traceLog(L"_tWinMain():_tWinMain start, ParamStr( " + formatInt(i) + L") = " + ParamStr(i), 0);
        if (ParamCount() >= 1 && LowerCase(ParamStr(1)) == L"second") {
            traceLog(L"_tWinMain():ENV_MUTEX exists -> second run", 0);
            traceLog(L"_tWinMain():call runSetup()", 0);
            runSetup(1);
        } else {
            traceLog(L"_tWinMain():ENV_MUTEX does not exists -> first run", 0);
            traceLog(L"_tWinMain():call GetProcessElevation()", 0);
            if (probeSaysAdministrator()) {
                traceLog(L"_tWinMain():GetProcessElevation() returned true", 0);
                traceLog(L"_tWinMain():call runElevated()", 0);
                if (!runElevated(L"", L"", L"", L"", L"", L"")) {
                    traceLog(L"_tWinMain():runElevated() returned false", 0);
                    traceLog(L"_tWinMain():call runSetup()", 0);
                    runSetup(0);
                }
            } else {
                traceLog(L"_tWinMain():GetProcessElevation() returned false", 0);
                traceLog(L"_tWinMain():call runSetup()", 0);
                runSetup(0);
            }
        }
    }
    traceLog(L"_tWinMain(): end", 0);
    return 0;
}
