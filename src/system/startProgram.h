// Starting other programs, with trace lines for the attempt and its failure.
#pragma once
#include "vcl/System.hpp"

// Starts `appName` with `cmdLine` handed over unchanged (nothing is put in
// front of it) in `workDir`; an empty `workDir` means the folder of
// `appName`. Show mode 1 starts the program shown, every other mode hidden.
// With `wait` the call blocks until the program has ended. 0 when the process
// was created, -1 when not (after the error trace line). No handle of the new
// process is kept.
int createProcess(UnicodeString appName, UnicodeString cmdLine, UnicodeString workDir, int showMode,
                  bool wait);

// Traces "error (<code>) : <name> failed with error : <platform text>" for the
// calling thread's last error code; call it right after the failed platform
// call.
void reportLastError(UnicodeString name);

// The working folder used for an empty `workDir`: `appName` up to its last
// backslash or colon, then without its trailing backslash, except for a drive
// root ("C:" would name the caller's current folder on drive C) and for a
// lone backslash. Empty when `appName` has neither backslash nor colon; the
// new process then starts in the caller's current folder.
UnicodeString defaultWorkingFolder(const UnicodeString& appName);
