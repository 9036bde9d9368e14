// The text files of the installation run: the two "arvex.ini" settings files
// and the CAD program's start-up script "arvex.lsp" (the uninstall record is
// in uninstallRecord.h). Each is written whole to a new file beside it and
// moved over it (replaceFileWith, replaceFiles.h), so a failed write never
// leaves a cut-short file where a good one was.
#pragma once
#include <windows.h>

#include <string>

#include "vcl/System.hpp"

class InstallReporter;

// Writes installDir\arvex.ini, <documents>arvex.ini and <documents>arvex.lsp,
// each whole, in the ANSI code page with CR LF line ends, logging each. A file
// that cannot be created or written (a missing folder, a full disk) is logged
// and reported as an error and stays as it was; so does one that would have
// to hold a path that the ANSI code page cannot carry (see ansiSafePath). The
// next file is still written. Returns the number of files that failed.
int writeSettingsFiles(InstallReporter& reporter, const UnicodeString& installDir, const UnicodeString& documents,
                       bool allUsers, const UnicodeString& cadPath);

// The text as the ANSI code page can carry it: unchanged when it fits; else
// the platform's short (8.3) form of the path when that fits, so that a
// folder named outside the code page still reaches the CAD program intact.
// False when neither fits (short names are off on the volume): the code page
// would turn the path into a look-alike of another one.
bool ansiSafePath(const UnicodeString& path, UnicodeString& safe);

// The short form of a path goes through this pointer (GetShortPathNameW
// otherwise), so that tests can play a volume without short names.
extern DWORD(WINAPI* shortPathName)(LPCWSTR path, LPWSTR shortPath, DWORD size);

// The script's load path: the folder with forward slashes and no double quotes.
UnicodeString lispLoadPath(const UnicodeString& installDir);
