// Only one setup program runs an installation at a time, whoever started it
// and in which mode: the process that runs the wizard or the unattended
// installation holds a named mutex for its whole run. A first run that only
// hands over to its elevated copy never takes it.
#pragma once
#include <windows.h>

#include "system/Handles.h"

class TSetupGuard {
public:
    TSetupGuard() = default;
    ~TSetupGuard();
    TSetupGuard(const TSetupGuard&) = delete;
    TSetupGuard& operator=(const TSetupGuard&) = delete;

    // True when this process now holds the guard, or when the platform cannot
    // make it at all (that never stops a setup); false when another setup
    // program holds it, also one of another user or session whose mutex this
    // process may not open, and when an object of another kind has the
    // guard's name (nothing but a setup program has a reason to make one).
    //
    // An elevated or SYSTEM process takes its guard in a private namespace
    // bounded to the Administrators, where the system has private namespaces
    // (Vista on): a limited user can make no object there, so no mutex of
    // theirs can stop it. It takes the global mutex as well where it can, so
    // that a setup without administrator rights started while it runs waits
    // its turn; one that a limited user holds does not stop it. Where the
    // namespace cannot be had (XP), the global mutex alone decides.
    bool take();
    // Held until the process ends: the guard goes with the process, also
    // when it ends abnormally.
    UniqueHandle mutex;
    UniqueHandle globalMutex;  // the elevated guard's share of the global name

private:
    HANDLE namespace_ = nullptr;  // closed with ClosePrivateNamespace
    bool takeGlobal();
    bool takeInNamespace(bool* held);
};

// The mutex's name, in the global namespace so that a deployment tool's
// SYSTEM session and a user's desktop see the same one.
extern const wchar_t setupGuardName[];
// The private namespace's name (its boundary's and its alias) and the
// mutex's name inside it.
extern const wchar_t setupNamespaceName[];
extern const wchar_t setupNamespaceMutexName[];

// The platform calls of the guard. Wine's token is always elevated, and the
// namespace functions of Vista on are looked up at run time (null where the
// system lacks them): tests swap these to play each kind of process and
// system.
struct SetupGuardApi {
    bool (*elevated)();
    HANDLE(WINAPI* createMutex)(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
    HANDLE(WINAPI* createBoundaryDescriptor)(LPCWSTR name, ULONG flags);
    BOOL(WINAPI* addSidToBoundaryDescriptor)(HANDLE* boundary, PSID sid);
    VOID(WINAPI* deleteBoundaryDescriptor)(HANDLE boundary);
    HANDLE(WINAPI* createPrivateNamespace)(LPSECURITY_ATTRIBUTES attributes, LPVOID boundary, LPCWSTR alias);
    HANDLE(WINAPI* openPrivateNamespace)(LPVOID boundary, LPCWSTR alias);
    BOOLEAN(WINAPI* closePrivateNamespace)(HANDLE handle, ULONG flags);
};
// The real calls; the namespace ones as this system's kernel32 has them.
SetupGuardApi realSetupGuardApi();
extern SetupGuardApi setupGuardApi;
