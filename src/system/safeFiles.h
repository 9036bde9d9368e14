// Files and folders in places that other users can write (the all-users
// documents folder, the temp folders, the log's folder, an installation
// folder outside the program-files folder). A name that someone planted
// there - a hard link to a file of theirs, a symbolic link, a junction -
// must never lead a write, a read or a copy of a run with administrator
// rights to the file it names.
#pragma once
#include <windows.h>
#include <aclapi.h>

#include <utility>
#include <vector>

#include "system/Handles.h"
#include "vcl/System.hpp"
#include "vcl/callableRef.hpp"

// The last error of a call below that refused a name because it is a link
// (a reparse point, or a file with more than one name).
constexpr DWORD kErrorPlantedLink = 4395;  // ERROR_REPARSE_POINT_ENCOUNTERED

// True for a reparse point that leads to another place: a junction, a
// symbolic link, a mount point (the platform's "name surrogates"), and a tag
// that could not be read. Other reparse points (a cloud file's placeholder,
// a deduplicated file) hold their own data where they are.
bool namesAnotherPlace(DWORD reparseTag);

// True when the open file is a plain file: no reparse point that names
// another place, and one name only (another name could lie in a folder that
// another user reads).
bool isPlainSingleLinkFile(HANDLE file);

// A file of the run's own at `path`: whatever had that name is removed first
// (the run did not make it), then the file is created with CREATE_NEW and
// without following a reparse point, so that a name taken again in between
// is a failure (ERROR_FILE_EXISTS), never a file written through.
// `rights` (may be null: inherited) are given at the creation.
// Empty, with the last error set, on failure.
UniqueFileHandle createFreshFile(const UnicodeString& path, DWORD access, DWORD share, DWORD flagsAndAttributes,
                                 SECURITY_ATTRIBUTES* rights = nullptr);

// The same without removing anything first: for a name that the caller
// picked because it was free.
UniqueFileHandle createNewFile(const UnicodeString& path, DWORD access, DWORD share, DWORD flagsAndAttributes,
                               SECURITY_ATTRIBUTES* rights = nullptr);

// An existing file opened without following a reparse point, and only when
// it is plain (isPlainSingleLinkFile); otherwise empty with the last error
// kErrorPlantedLink. Other failures keep the platform's error.
UniqueFileHandle openPlainFile(const UnicodeString& path, DWORD access, DWORD share);

// Copies the whole of the open file `from` (read from its start) into a new
// file `to` (createNewFile: a name taken meanwhile is a failure), with its
// attributes and the time of its last change, as the platform's copy would.
// False with `error` set (a platform error code); a partial copy is removed.
bool copyToNewFile(HANDLE from, const UnicodeString& to, DWORD& error);

// The first level of `folder`, from below `trustedBase` down to the folder
// itself, that is a reparse point naming another place (a junction, a
// symbolic link, a mount point: namesAnotherPlace), without a trailing
// backslash; the empty text when none is. An
// empty `trustedBase` checks every level below the drive or share. Levels
// that do not exist end the check: nothing deeper can exist either.
UnicodeString firstLinkedLevel(const UnicodeString& folder, const UnicodeString& trustedBase = UnicodeString());

// The attribute query of firstLinkedLevel goes through this pointer
// (GetFileAttributesW otherwise), so that tests can see which levels it asks.
extern DWORD(WINAPI* linkLevelAttributes)(LPCWSTR path);

// Why firstUnsafeLevel named a level.
enum class LevelFault { none, link, othersCanChange };
struct UnsafeLevel {
    LevelFault fault = LevelFault::none;
    UnicodeString level;  // without a trailing backslash
};

// For a run with administrator rights: the first level of `folder` below
// the volume root (drive or share) that another user could swap or change.
// Every existing level is checked for a link as firstLinkedLevel checks it;
// those outside the folders Windows itself protects (`protectedByWindows`,
// true for such a folder and everything in it) are opened without following
// a link and judged through that handle: a link, an owner other than the
// Administrators, SYSTEM, TrustedInstaller or the account of this process,
// anyone else holding kLevelChangeRights on it or FILE_DELETE_CHILD on its
// parent, or a volume without stored access rights (FILE_PERSISTENT_ACLS)
// names it (othersCanChange). So does the parent of the first missing level
// when others may delete what is made in it. Nothing deeper than a missing
// level is asked.
UnsafeLevel firstUnsafeLevel(const UnicodeString& folder,
                             CallableRef<bool(const UnicodeString&)> protectedByWindows);

// How takeOverLevel ended.
enum class TakeOver { notNeeded, taken, failed };

// For a run with administrator rights: an existing level of the program's
// own names in a folder where every user may make folders (the all-users
// documents and application-data folders), opened without following a link.
// When another user could change it (as firstUnsafeLevel judges a level) it
// is taken over: owner the Administrators, its own entries replaced by full
// control for the Administrators and SYSTEM, beside what its parent hands
// down, as a level that the run makes gets. notNeeded for a missing level and
// one that nobody else may change; failed for a link or a level whose rights
// could not be set.
TakeOver takeOverLevel(const UnicodeString& path);

// The platform calls that read a level's rights and its volume's kind, and
// set the rights of a level taken over, which tests replace: Wine enforces
// no rights and reads some back otherwise.
struct LevelRightsApi {
    DWORD(WINAPI* getSecurityInfo)(HANDLE handle, SE_OBJECT_TYPE type, SECURITY_INFORMATION what, PSID* owner,
                                   PSID* group, PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor);
    DWORD(WINAPI* setSecurityInfo)(HANDLE handle, SE_OBJECT_TYPE type, SECURITY_INFORMATION what, PSID owner,
                                   PSID group, PACL dacl, PACL sacl);
    BOOL(WINAPI* getVolumeInformation)(LPCWSTR root, LPWSTR name, DWORD nameSize, LPDWORD serial,
                                       LPDWORD componentLength, LPDWORD flags, LPWSTR fileSystem,
                                       DWORD fileSystemSize);
};
extern const LevelRightsApi realLevelRightsApi;
extern LevelRightsApi levelRightsApi;

// True when nobody but the Administrators, SYSTEM, TrustedInstaller and the
// account of this process may put, delete or rename anything in the existing
// folder `folder`: firstUnsafeLevel finds no level of it, and, unless
// Windows itself protects it, its own rights give nobody else
// FILE_ADD_FILE, FILE_ADD_SUBDIRECTORY, FILE_DELETE_CHILD or
// kLevelChangeRights. False when that cannot be told.
bool onlyAdministratorsWrite(const UnicodeString& folder,
                             CallableRef<bool(const UnicodeString&)> protectedByWindows);

// Eight hexadecimal digits from the system's random source, for names that
// nobody can take before the run needs them.
UnicodeString unguessablePart();

// MoveFileExW for a file that the caller holds open as `file` (with DELETE
// access; may be null): where Windows can (Vista on), the rename goes
// through that handle, so that it moves the very file that was written,
// whatever has become of its name meanwhile; otherwise, and where the file
// system cannot rename through a handle, by name. Only
// MOVEFILE_REPLACE_EXISTING of `flags` counts for a rename through the
// handle. Sets the last error as MoveFileExW does.
BOOL WINAPI moveOpenFile(HANDLE file, LPCWSTR from, LPCWSTR to, DWORD flags);

// The sharing with which to hold a file that moveOpenFile is to move: read;
// where the rename goes by name (XP), delete as well, or the holder's own
// rename would be refused.
DWORD sharingForMoveOpenFile();

// GetFileInformationByHandleEx, looked up at run time: null on XP, and where
// tests set it so. Where it is, the checks of open files and folder levels
// (isPlainSingleLinkFile, the link check of a held or judged level) use it.
extern BOOL(WINAPI* fileInfoByHandleApi)(HANDLE file, int infoClass, LPVOID info, DWORD size);

// SetFileInformationByHandle, looked up at run time: null on XP, and where
// tests set it so.
extern BOOL(WINAPI* renameByHandleApi)(HANDLE file, int infoClass, LPVOID info, DWORD size);

// Folder levels held open for as long as this lives: each opened as itself
// (FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT), sharing read
// and write but not deletion, so that nobody can rename or remove a level
// that was checked (and swap it for a link) while the run works below it.
class THeldLevels {
public:
    // Holds every existing level of `folder` from the one below `base` (an
    // empty base: below the volume root) down; a level held already stays
    // held. Stops at the first missing level. False when an existing level
    // could not be held or is a link.
    bool hold(const UnicodeString& folder, const UnicodeString& base = UnicodeString());
    // Lets go of every level (before the run removes folders it made).
    void release() { held_.clear(); }
    size_t count() const { return held_.size(); }

private:
    std::vector<std::pair<UnicodeString, UniqueFileHandle>> held_;
};

// Where Windows offers it (Windows 11 22H2 on), turns on this process's
// redirection trust policy: from then on the process follows no junction
// that a non-administrator made. Called early in the program; true when the
// policy is on, false where Windows lacks it or refused (nothing else
// changes then).
bool enforceRedirectionTrust();

// SetProcessMitigationPolicy, looked up at run time: null before Windows 8,
// and where tests set it so.
extern BOOL(WINAPI* setMitigationPolicyApi)(int policy, PVOID buffer, SIZE_T length);

// Makes the folder `path` (its parent exists) with the access rights of the
// SDDL text `sddl` (not empty), converted and given as createFolderLevels
// (system/accessRights.h) gives them, or gives an existing folder (not a
// link) those rights. False when neither works.
bool makeFolderWithRights(const UnicodeString& path, const wchar_t* sddl);

// Callers make their folders with rights through this pointer
// (makeFolderWithRights otherwise), so that tests see the rights asked for:
// Wine stores rights without enforcing them, and drops the "protected" flag.
extern bool (*folderWithRights)(const UnicodeString& path, const wchar_t* sddl);
