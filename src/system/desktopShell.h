// Programs that the user asks for (the installed product after "finish" or
// /LAUNCH, the browser and the mail program of the contact links) run with
// the user's own rights, never with an elevated setup program's: an elevated
// process asks the desktop's shell (Explorer, which runs as the user who
// started the setup program) to start them.
#pragma once
#include <windows.h>

#include "vcl/System.hpp"

// True when this process runs as the local system account.
bool processIsLocalSystem();

// The shell's class of its window list (CLSID_ShellWindows) and the service
// of a view's top-level browser (SID_STopLevelBrowser).
extern const GUID kShellWindowsClass;
extern const GUID kTopLevelBrowserService;

// How this process starts a program for the user.
enum class UserStart {
    direct,        // as the program always did: not elevated (also every XP
                   // run), or the desktop shell runs elevated as well (user
                   // account control off), so the user has these rights anyway
    desktopShell,  // elevated, the desktop shell not: through the shell
    none,          // elevated as SYSTEM, or no desktop shell: not at all
};
UserStart userStartRoute();

// The desktop shell of this session, as far as it matters here.
enum class DesktopShellRights {
    none,      // no desktop shell (a service's session, a deployment tool's, no Explorer)
    limited,   // its process is not elevated, or its token cannot be read
    elevated,  // its process runs elevated too
};

// Whose desktop this session shows, against this process's own account.
enum class DesktopAccount {
    same,        // the desktop shell runs as this process's account
    other,       // as another account ("Run as administrator" with another
                 // administrator's credentials, Windows 11's administrator
                 // protection, "Run as" another user on XP)
    unreadable,  // its account cannot be read: as good as another
    none,        // no desktop shell (a service's session, SYSTEM's deployment)
};

// True when the person at the keyboard is not this process's account, or
// may not be (other or unreadable): "the current user" of this process would
// put the per-user folders, shortcuts and rights into another profile.
bool desktopUserIsAnotherAccount();

// How a start for the user went.
enum class UserStartResult { started, failed, skipped };

// Starts `exe` shown in its own folder: with createProcess on the direct
// route, through the desktop shell when elevated; skipped without a route.
UserStartResult startUserProgram(const UnicodeString& exe);

// Asks the desktop's shell to open `file` with `parameters` in `folder`
// (empty: the shell's choice), shown with `show`. True when the shell took
// the request; whether the program then ran is the shell's to tell.
bool startThroughDesktopShell(const UnicodeString& file, const UnicodeString& parameters,
                              const UnicodeString& folder, int show);

// The token questions and the two ways of starting. Wine's tokens are all
// an elevated administrator's, its Explorer's included, so tests swap these
// to play each kind of process.
struct DesktopShellApi {
    bool (*localSystem)();
    DesktopShellRights (*shellRights)();
    bool (*shellStart)(const UnicodeString& file, const UnicodeString& parameters, const UnicodeString& folder,
                       int show);
    int (*directStart)(UnicodeString appName, UnicodeString cmdLine, UnicodeString workDir, int showMode, bool wait);
    DesktopAccount (*shellAccount)();
};
extern const DesktopShellApi realDesktopShellApi;
extern DesktopShellApi desktopShellApi;
