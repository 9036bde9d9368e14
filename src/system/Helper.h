// Thin, stateless services over Windows: the trace sink, special folders,
// free disk space, registry default values and number formatting. None of
// them shows a window; failures are folded into the returned value.
#pragma once
#include <windows.h>

#include "vcl/System.hpp"

// The trace sink of the whole program. It keeps nothing: the line is dropped
// and the level ignored.
void traceLog(UnicodeString line, int level);

// Tests watch the trace through an observer; the shipped program installs
// none, so the sink stays silent there.
using TraceObserver = void (*)(const UnicodeString& line);
void setTraceObserver(TraceObserver observer);

// The present location of a shell folder (a CSIDL value), always ending in a
// backslash. When the shell cannot supply the folder the result is a lone
// backslash: callers append names to it unchecked, and the contract of the
// trailing backslash holds either way.
UnicodeString getSpecialFolderPath(int csidl);
UnicodeString getPersonalFolder();         // CSIDL_PERSONAL
UnicodeString getProgramFilesFolder();     // CSIDL_PROGRAM_FILES
UnicodeString getCommonDocumentsFolder();  // CSIDL_COMMON_DOCUMENTS

// Total free space of the volume holding `path`, in MiB with fraction (not
// the share a disk quota leaves to the caller); -1.0 when the query fails.
double getFreeDiskSpaceMB(UnicodeString path);
// The unit conversion alone: bytes to MiB.
double bytesToMB(unsigned long long bytes);

// The default value of `root`\`keyPath`, read with KEY_READ: the empty text
// when the key cannot be opened or has no (or an empty) default value; string
// types up to their first zero, REG_EXPAND_SZ unexpanded. A default value of
// any other type raises ERegistryException to the caller.
UnicodeString readRegistryString(HKEY root, UnicodeString keyPath);

// Decimal text of `value` taken as a 32-bit unsigned number ("%lu"), as used
// for Windows error codes: -1 gives 4294967295.
UnicodeString formatUnsigned(int value);
