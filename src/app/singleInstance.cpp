#include "app/singleInstance.h"

#include <utility>

#include "system/trace.h"
#include "system/SystemLibrary.h"
#include "system/accessRights.h"
#include "system/elevation.h"

const wchar_t setupGuardName[] = L"Global\\PelkoITSolutions.ArvexSetup.Running";
const wchar_t setupNamespaceName[] = L"PelkoITSolutions.ArvexSetup";
const wchar_t setupNamespaceMutexName[] = L"PelkoITSolutions.ArvexSetup\\Running";

namespace {

// Straight from kernel32, not through the loader seam: this runs while the
// program's globals are initialised, in no order across files.
FARPROC namespaceExport(const char* name) {
    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    return kernel32 ? GetProcAddress(kernel32, name) : nullptr;
}

}  // namespace

SetupGuardApi realSetupGuardApi() {
    SetupGuardApi api{};
    api.elevated = processIsElevated;
    api.createMutex = ::CreateMutexW;
    using CreateBoundaryFn = HANDLE(WINAPI*)(LPCWSTR, ULONG);
    using AddSidFn = BOOL(WINAPI*)(HANDLE*, PSID);
    using DeleteBoundaryFn = VOID(WINAPI*)(HANDLE);
    using CreateNamespaceFn = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, LPVOID, LPCWSTR);
    using OpenNamespaceFn = HANDLE(WINAPI*)(LPVOID, LPCWSTR);
    using CloseNamespaceFn = BOOLEAN(WINAPI*)(HANDLE, ULONG);
    api.createBoundaryDescriptor = exportAs<CreateBoundaryFn>(namespaceExport("CreateBoundaryDescriptorW"));
    api.addSidToBoundaryDescriptor = exportAs<AddSidFn>(namespaceExport("AddSIDToBoundaryDescriptor"));
    api.deleteBoundaryDescriptor = exportAs<DeleteBoundaryFn>(namespaceExport("DeleteBoundaryDescriptor"));
    api.createPrivateNamespace = exportAs<CreateNamespaceFn>(namespaceExport("CreatePrivateNamespaceW"));
    api.openPrivateNamespace = exportAs<OpenNamespaceFn>(namespaceExport("OpenPrivateNamespaceW"));
    api.closePrivateNamespace = exportAs<CloseNamespaceFn>(namespaceExport("ClosePrivateNamespace"));
    return api;
}
SetupGuardApi setupGuardApi = realSetupGuardApi();

namespace {

// Only administrators (and SYSTEM) may open the namespace.
const wchar_t kNamespaceRights[] = L"D:(A;;GA;;;BA)(A;;GA;;;SY)";

}  // namespace

TSetupGuard::~TSetupGuard() {
    mutex.reset();
    globalMutex.reset();
    if (namespace_ && setupGuardApi.closePrivateNamespace) setupGuardApi.closePrivateNamespace(namespace_, 0);
}

bool TSetupGuard::takeGlobal() {
    HANDLE made = setupGuardApi.createMutex(nullptr, FALSE, setupGuardName);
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
    // An event, a semaphore ... of the guard's name: nothing but a setup
    // program (or someone who wants it to run twice) makes one.
    if (error == ERROR_INVALID_HANDLE) return false;
    traceLog(L"TSetupGuard::take():CreateMutexW() failed", 0);
    return true;
}

// False when the namespace cannot be had (the caller falls back to the
// global mutex); else true, with *held telling whether this process now holds
// the mutex inside it.
bool TSetupGuard::takeInNamespace(bool* held) {
    const SetupGuardApi& api = setupGuardApi;
    if (!api.createBoundaryDescriptor || !api.addSidToBoundaryDescriptor || !api.deleteBoundaryDescriptor ||
        !api.createPrivateNamespace || !api.openPrivateNamespace || !api.closePrivateNamespace)
        return false;
    HANDLE boundary = api.createBoundaryDescriptor(setupNamespaceName, 0);
    if (!boundary) return false;
    BYTE administrators[SECURITY_MAX_SID_SIZE] = {};
    DWORD sidSize = sizeof administrators;
    SecurityFromSddl rights(kNamespaceRights);
    if (CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &sidSize) &&
        api.addSidToBoundaryDescriptor(&boundary, administrators) && rights.get()) {
        // Made by another elevated setup that runs: open it. One that ends
        // in between takes its namespace along, so this one makes it anew.
        for (int attempt = 0; attempt < 3 && !namespace_; ++attempt) {
            namespace_ = api.createPrivateNamespace(rights.get(), boundary, setupNamespaceName);
            if (!namespace_) namespace_ = api.openPrivateNamespace(boundary, setupNamespaceName);
        }
    }
    api.deleteBoundaryDescriptor(boundary);
    if (!namespace_) {
        traceLog(L"TSetupGuard::take():no private namespace", 0);
        return false;
    }
    HANDLE made = api.createMutex(nullptr, FALSE, setupNamespaceMutexName);
    const DWORD error = GetLastError();
    mutex.reset(made);
    if (mutex && error == ERROR_ALREADY_EXISTS) mutex.reset();
    if (!mutex) {
        *held = false;
        // Another elevated setup holds it, or (as with the global name) an
        // object of another kind or of another account has its name.
        if (made || error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_HANDLE) return true;
        traceLog(L"TSetupGuard::take():CreateMutexW() in the namespace failed", 0);
        return false;
    }
    // The global name too where it is free, so that a setup without
    // administrator rights sees this one; held by someone else, it is no
    // reason to wait.
    UniqueHandle global(api.createMutex(nullptr, FALSE, setupGuardName));
    if (global && GetLastError() != ERROR_ALREADY_EXISTS)
        globalMutex = std::move(global);
    else
        traceLog(L"TSetupGuard::take():the global name is taken; the namespace's mutex decides", 0);
    *held = true;
    return true;
}

bool TSetupGuard::take() {
    bool held = false;
    if (setupGuardApi.elevated() && takeInNamespace(&held)) return held;
    return takeGlobal();
}
