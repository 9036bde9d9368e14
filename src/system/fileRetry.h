// Renames and deletions that wait out a brief hold. Virus scanners, the
// search indexer and cloud-sync clients open a file a moment after it is
// written, or while it is looked at, and hold it for a second or two: a
// rename or deletion in that moment fails with a sharing violation, or with
// access denied on a file whose handle is still being closed. Such a failure
// is tried again after growing pauses before it counts.
#pragma once
#include <windows.h>

#include <string>

#include "vcl/callableRef.hpp"

// The pauses between the tries, in milliseconds, ending with a zero: 50 ms
// doubling to 1.6 s, then 2 s, about 5 s in all.
extern const DWORD fileRetryPauses[];

// Every pause goes through this pointer (Sleep otherwise), so that tests run
// the whole schedule at once and see the pauses it asked for, and so that a
// thread with a window keeps answering while it waits (the wizard sets it).
extern void (*fileRetryPause)(DWORD milliseconds);

// True for the errors of a file that another program holds open: a sharing
// or lock violation.
bool fileInUseError(DWORD error);

// True when waiting may mend `error`: a file in use, or access denied on a
// file that this run has just written (`writtenByThisRun`); for an earlier
// file access denied means missing rights, which no wait mends.
bool fileErrorIsPassing(DWORD error, bool writtenByThisRun);

// Calls `operation` (a platform call that sets the last error when it fails
// and returns FALSE) until it succeeds, until it fails with an error that
// waiting does not mend, or until the pauses run out. True when it succeeded;
// else false with the last failure's code in `error`.
bool retryFileOperation(CallableRef<BOOL()> operation, bool writtenByThisRun, DWORD& error);

// DeleteFileW of `path`, retried. A file that is not there counts as deleted.
bool deleteFileRetrying(const std::wstring& path, bool writtenByThisRun, DWORD& error);

// How removeNowOrAtRestart ended.
enum class Removal { removed, atRestart, stays };

// Deletes `path` (retried; a read-only attribute is taken off first). A file
// that stays in use is left to Windows to delete at the next restart, which
// needs administrator rights; without them it stays. So does it where
// `restartDeletionSafe` (asked only then) says no: at the restart Windows
// deletes, as SYSTEM, whatever the name then leads to, so only a folder that
// nobody else can change may hold it.
Removal removeNowOrAtRestart(const std::wstring& path, CallableRef<bool()> restartDeletionSafe);
