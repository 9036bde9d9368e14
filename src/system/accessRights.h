// Access rights of what the run creates where other users of the computer
// could otherwise write, or change what every user runs. A folder created
// below one that grants "Authenticated Users: Modify" (the root of a drive)
// would inherit that; it gets rights of its own instead, given when it is
// created, so that there is no moment in which another user may write there.
#pragma once
#include <windows.h>

#include <string>

#include "system/Handles.h"
#include "vcl/System.hpp"

// The rights as SDDL texts (the security descriptor definition language
// that the platform converts; it knows these groups from Windows XP on).
// Per user: that user, SYSTEM and the Administrators have full control, and
// nobody else any. For all users: the Administrators and SYSTEM full
// control, the Users read and execute. Each is protected (no rights
// inherited from above) and handed down to everything created inside.
std::wstring perUserFolderRights(const std::wstring& userSid);
extern const wchar_t allUsersFolderRights[];
// A file that every user runs but that only administrators may change: the
// Administrators and SYSTEM full control, the Users read only.
extern const wchar_t readOnlyForUsersFileRights[];

// The string form ("S-1-5-21-...") of the user of this process's token,
// empty when it cannot be read.
std::wstring processUserSid();
// The same of any token opened with TOKEN_QUERY.
std::wstring tokenUserSid(HANDLE token);

// True when this process's own token may make the folder `folder` and write
// into it: the folder grants it FILE_ADD_FILE and FILE_ADD_SUBDIRECTORY, or,
// while it does not exist, its nearest existing level grants
// FILE_ADD_SUBDIRECTORY (the platform's access check against that level's
// rights). False when that cannot be told.
bool processMayMakeFolder(const UnicodeString& folder);

// A SECURITY_ATTRIBUTES holding the descriptor of an SDDL text. `get()` is
// null for the empty text (the object inherits, as without rights of its
// own) and when the text cannot be converted (`failed()`).
class SecurityFromSddl {
public:
    explicit SecurityFromSddl(const std::wstring& sddl);
    SECURITY_ATTRIBUTES* get() { return descriptor_.get() ? &attributes_ : nullptr; }
    bool failed() const { return failed_; }

private:
    SECURITY_ATTRIBUTES attributes_{};
    LocalMemory<void> descriptor_;
    bool failed_ = false;
};

// Creates the missing levels of `folder` from the top down; the topmost
// one that this call creates gets the rights of `sddl`, those below it
// inherit them (a level that someone else made in between keeps its rights,
// and the next one down takes `sddl`). An empty `sddl` creates them all with inherited rights. True
// when the folder exists afterwards; false, with nothing more created, when
// a level cannot be made or the rights cannot be converted.
bool createFolderLevels(const UnicodeString& folder, const std::wstring& sddl);

// Rights on a folder level with which someone could swap it for a link or
// take it over: delete (and so rename) it, change its rights or its owner.
constexpr DWORD kLevelChangeRights = DELETE | WRITE_DAC | WRITE_OWNER;

// True when `descriptor` lets anyone but the Administrators, SYSTEM,
// TrustedInstaller and the account `runUser` (a SID, may be null) hold any of
// `rights` (generic rights count as what they stand for on a file), or, with
// `ownerToo`, is owned by anyone else. A missing DACL lets everyone do
// everything. Denying entries are not weighed: only what is granted counts.
bool othersHoldRights(PSECURITY_DESCRIPTOR descriptor, DWORD rights, PSID runUser, bool ownerToo);

// The platform calls that take the rights. Wine stores rights but enforces
// none, and reads them back without the "protected" flag and with other
// groups, so tests swap these to see the descriptor handed to the platform.
struct AccessRightsApi {
    BOOL(WINAPI* createDirectory)(LPCWSTR path, LPSECURITY_ATTRIBUTES rights);
    HANDLE(WINAPI* createFile)(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES rights,
                               DWORD disposition, DWORD flags, HANDLE templateFile);
};
extern const AccessRightsApi realAccessRightsApi;
extern AccessRightsApi accessRightsApi;
