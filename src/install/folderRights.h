// Which rights the folders and files of a run get where they do not simply
// inherit them: outside the program-files folder, the levels of the
// installation folder that the run creates; in the all-users documents
// folder, the CAD program's start-up script.
#pragma once
#include <string>

#include "install/installRun.h"

// True when `path` is `folder` or lies below it; never for an empty folder
// (a shell folder that the shell could not supply, shellFolderPath).
bool insideFolder(const UnicodeString& path, UnicodeString folder);

// True when `folder` (a full path) lies in a program-files folder of this
// Windows (the 32-bit one, and the 64-bit one beside it), whose own rights
// the run's folders inherit as every installed program's do.
bool insideProgramFiles(const UnicodeString& folder);

// The folders that Windows itself protects, as the shell names them when
// this is made: the Windows folder and the program-files folders. Only
// administrators may change them, so their levels are not judged. Made once
// for a judgement of all the levels of a path, which then asks the shell
// three times in all rather than for every level.
class TWindowsFolders {
public:
    TWindowsFolders();
    // True when `folder` (a full path) is one of them or lies in one.
    bool protect(const UnicodeString& folder) const;
    // The same for the program-files folders alone (insideProgramFiles).
    bool inProgramFiles(const UnicodeString& folder) const;
    // protect, as the level judgements (firstUnsafeLevel) ask it.
    bool operator()(const UnicodeString& folder) const { return protect(folder); }

private:
    UnicodeString programFiles_, programFilesX86_, programFilesNative_, windows_;
};

// The SDDL text for the levels of the installation folder that a run creates:
// empty inside the program-files folder; outside it, the all-users rights
// for an installation for all users, else those of the user who runs it
// (see system/accessRights.h).
std::wstring installFolderRights(const InstallFolders& folders);

// The rights of "arvex.lsp": in the all-users documents folder the CAD
// program runs it for every user, so only administrators may change it
// there; the user's own documents folder is the user's (empty: inherited).
std::wstring lispScriptRights(bool allUsers);

// True when Windows may be left to delete `file` at the next restart: its
// folder is one that only administrators can change (onlyAdministratorsWrite,
// system/safeFiles.h), so that the name still leads to that file then.
bool restartDeletionSafe(const UnicodeString& file);
