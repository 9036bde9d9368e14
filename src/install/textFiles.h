// The text files of the installation run: the two "arvex.ini" settings files,
// the CAD program's start-up script "arvex.lsp" and the uninstall record.
#pragma once
#include "vcl/System.hpp"

class InstallReporter;

// Writes installDir\arvex.ini, <documents>arvex.ini and <documents>arvex.lsp,
// each whole, in the ANSI code page with CR LF line ends, logging each. A file
// that cannot be created is logged and reported as an error; the next file is
// still written. Returns the number of files that failed.
int writeSettingsFiles(InstallReporter& reporter, const UnicodeString& installDir, const UnicodeString& documents,
                       bool allUsers, const UnicodeString& cadPath);

// Sets the four keys of section "defaults" in installDir\unInstall.ini,
// keeping everything else in the file; an empty value sets no key. Refused
// keys are shown, not counted.
void writeUninstallRecord(const UnicodeString& installDir, const UnicodeString& documents,
                          const UnicodeString& startMenuPath, const UnicodeString& desktopLink);

// The text as the ANSI code page can carry it: unchanged when it fits; else
// the platform's short (8.3) form of the path when that fits, so that a
// folder named outside the code page still reaches the CAD program intact;
// else unchanged (the code page will lose characters).
UnicodeString ansiSafePath(const UnicodeString& path);

// The script's load path: the folder with forward slashes and no double quotes.
UnicodeString lispLoadPath(const UnicodeString& installDir);
