#include "app/singleInstance.h"

#include "system/Helper.h"

const wchar_t setupGuardName[] = L"Global\\PelkoITSolutions.ArvexSetup.Running";

bool TSetupGuard::take() {
    HANDLE made = CreateMutexW(nullptr, FALSE, setupGuardName);
    const DWORD error = GetLastError();  // read before anything else can change it
    mutex.reset(made);
    if (mutex && error == ERROR_ALREADY_EXISTS) {
        mutex.reset();
        return false;
    }
    if (mutex) return true;
    // Made by a setup of another account (SYSTEM) whose default security
    // does not let this one open it: that one runs.
    if (error == ERROR_ACCESS_DENIED) return false;
    traceLog(L"TSetupGuard::take():CreateMutexW() failed", 0);
    return true;
}
